// test_json_text.cpp - zninfo's JSON texts and the settings file's states,
// in process: what a script reading the JSON relies on.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "zninfo/output/json_text.h"
#include "zninfo/settings/settings_state.h"

namespace zn::zninfo {
namespace {

// Checks two things a script depends on: that arbitrary bytes survive being written as JSON, and
// that a settings file is classed as read or not read with the right reason. Both use tables of
// named cases run as parameterised tests, first for EscapeBytes and RecoverBytes, then for
// AnalyzeSettingsBytes. A last test repeats the size limit with a real file through
// InspectSettingsFile.
struct EscapeCase {
  const char* name;
  std::string bytes;
  std::string escaped;
};

// googletest finds this by the type's namespace and prints the name, instead of dumping the
// object's raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeBytesTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeBytesTest, KeepsUtf8EscapesTheRestAndGivesTheBytesBack) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(EscapeBytes(c.bytes), c.escaped);
  // Escaping must be reversible for every case, including text that already holds characters of
  // the escape range.
  EXPECT_EQ(RecoverBytes(EscapeBytes(c.bytes)), c.bytes);
  // The raw bytes go to DumpJson, so the parsed text equals the escaped form only if the dump
  // escapes them itself. The last argument makes a parse error give a discarded value instead of
  // an exception.
  const Json parsed = Json::parse(DumpJson(Json{{"text", c.bytes}}), nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  EXPECT_EQ(parsed["text"], c.escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeBytesTest,
    testing::Values(
        EscapeCase{"Ascii", "gpu.info = 1", "gpu.info = 1"},
        EscapeCase{"ValidUtf8", "C:\\Users\\\xE5\xBC\xA0\xE4\xB8\x89 \xF0\x9F\x98\x80",
                   "C:\\Users\\\xE5\xBC\xA0\xE4\xB8\x89 \xF0\x9F\x98\x80"},
        EscapeCase{"Latin1Byte", "caf\xE9", "caf\xEF\x9F\xA9"},
        EscapeCase{"LoneContinuation", "\x80", "\xEF\x9E\x80"},
        EscapeCase{"Overlong", "\xC0\xAF", "\xEF\x9F\x80\xEF\x9E\xAF"},
        EscapeCase{"OverlongOfThree", "\xE0\x80\xAF", "\xEF\x9F\xA0\xEF\x9E\x80\xEF\x9E\xAF"},
        EscapeCase{"OverlongOfFour", "\xF0\x80\x80\xAF",
                   "\xEF\x9F\xB0\xEF\x9E\x80\xEF\x9E\x80\xEF\x9E\xAF"},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\xEF\x9F\xAD\xEF\x9E\xA0\xEF\x9E\x80"},
        EscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80",
                   "\xEF\x9F\xB4\xEF\x9E\x90\xEF\x9E\x80\xEF\x9E\x80"},
        EscapeCase{"CutSequence", "ab\xE5\xBC", "ab\xEF\x9F\xA5\xEF\x9E\xBC"},
        // A real character of the escape range is escaped too, so that the
        // bytes come back.
        EscapeCase{"EscapeRangeCharacter", "\xEF\x9E\xA0", "\xEF\x9F\xAF\xEF\x9E\x9E\xEF\x9E\xA0"},
        EscapeCase{"JustBelowTheRange", "\xEF\x9D\xBF", "\xEF\x9D\xBF"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

// A text that was never escaped keeps its bytes that are not UTF-8.
TEST(RecoverBytes, KeepsWhatIsNoEscapeAsItIs) {
  EXPECT_EQ(RecoverBytes("caf\xE9 ab\xE5\xBC"), "caf\xE9 ab\xE5\xBC");
  EXPECT_EQ(RecoverBytes("caf\xE9 \xEF\x9F\xA9"), "caf\xE9 \xE9");
}

struct StateCase {
  const char* name;
  std::string bytes;
  SettingsState state;
  NotReadReason reason;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class SettingsBytes : public testing::TestWithParam<StateCase> {};

// State and reason are checked apart: a file that is read must carry kNone, and one that is not
// must name its cause.
TEST_P(SettingsBytes, AreReadOrNotWithTheReason) {
  const StateCase& c = GetParam();
  const SettingsAnalysis analysis = AnalyzeSettingsBytes(c.bytes);
  EXPECT_EQ(analysis.state, c.state);
  EXPECT_EQ(analysis.reason, c.reason);
}

// Texts with zero bytes are given with their length, since a plain literal would end at the first
// zero; the length must be kept in step with the text (9 + 1 + 14 = 24 for the NUL case). In the
// last case 8 of 10 pairs are a Latin character and a zero, so two wide characters do not hide the
// UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsBytes,
    testing::Values(StateCase{"Empty", "", SettingsState::kRead, NotReadReason::kNone},
                    StateCase{"OneLetter", "g", SettingsState::kRead, NotReadReason::kNone},
                    // A NUL in an 8-bit file ends what the library reads; it is not UTF-16.
                    StateCase{"NulInAnsiText", std::string("gpu.info\n\0gpu.trace_all\n", 24),
                              SettingsState::kRead, NotReadReason::kNone},
                    StateCase{"AtTheLimit", std::string(65536, '#'), SettingsState::kRead,
                              NotReadReason::kNone},
                    StateCase{"AboveTheLimit", std::string(65537, '#'), SettingsState::kNotRead,
                              NotReadReason::kTooLarge},
                    StateCase{"Utf16OneCharacter", std::string("g\0", 2), SettingsState::kNotRead,
                              NotReadReason::kUtf16},
                    // Without a byte-order mark, three of four pairs of a Latin letter
                    // and a zero byte are enough, two are not.
                    StateCase{"Utf16ThreeOfFourPairs", std::string("g\0p\0u\0ab", 8),
                              SettingsState::kNotRead, NotReadReason::kUtf16},
                    StateCase{"TwoOfFourPairsAreNotUtf16", std::string("g\0p\0abcd", 8),
                              SettingsState::kRead, NotReadReason::kNone},
                    StateCase{"Utf16BigEndianMarkOnly", "\xFE\xFF", SettingsState::kNotRead,
                              NotReadReason::kUtf16},
                    StateCase{"Utf16WithAFewWideCharacters",
                              std::string("g\0p\0u\0.\0\x20\x4E\x87\x65i\0n\0f\0o\0", 20),
                              SettingsState::kNotRead, NotReadReason::kUtf16}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// As the library reads it, through the system: 65,536 bytes are read, one
// more is not.
TEST(SettingsFileOnDisk, IsReadUpToTheLimitAndNotOneByteMore) {
  const test::TestHome home;
  // The first pair names its type so that the second can be given in bare braces. The in-memory
  // cases above have the same boundary; here the size comes from a file on disk.
  for (const auto& [size, state] :
       {std::pair<size_t, const char*>{65536, "read"}, {65537, "not-read"}}) {
    home.WriteSettings(std::string(size, '#'));
    const SettingsAnalysis analysis =
        InspectSettingsFile((home.makerFolder() / "debug.txt").u8string());
    // Compares characters, not pointers, as both sides are C strings; the analysis's own reason is
    // printed on failure.
    EXPECT_STREQ(StateName(analysis.state), state) << size << " bytes: " << analysis.why;
  }
}

}  // namespace
}  // namespace zn::zninfo
