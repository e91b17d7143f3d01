// test_settings_check.cpp - "zninfo check" on a table of settings files: each
// warning a person needs, and a clean file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zninfo/settings/settings_check.h"

namespace zn::zninfo {
namespace {

// "LINE:code" for every warning, line 0 for the file as a whole.
std::vector<std::string> WarningCodes(const CheckReport& report) {
  std::vector<std::string> codes;
  // File-wide warnings go in first under the number 0, then the lines follow in report order. The
  // result is compared as a whole vector, so this order is part of what the case tables expect.
  for (const Warning& warning : report.fileWarnings) codes.push_back("0:" + warning.code);
  for (const LineReport& line : report.lines)
    for (const Warning& warning : line.warnings)
      codes.push_back(std::to_string(line.number) + ":" + warning.code);
  return codes;
}

// One row of the table. The file is a std::string and not a C string because one case holds a NUL
// byte, which would end a C string early.
struct CheckCase {
  const char* name;
  std::string file;
  std::vector<std::string> warnings;
  int32_t traceLevel;  // the outcome at the next load
  int32_t gpuVersion;
};

// gtest finds this overload through the namespace of CheckCase and prints the short name when a
// case fails; without it the report would show the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckFile : public testing::TestWithParam<CheckCase> {};

// Compares the complete list of codes, so an extra, missing or reordered warning fails as well as
// a wrong one. The outcome is checked apart from the warnings, because a line can draw a warning
// and still take effect: "gpu.trace_all=0" warns, yet gives level 4.
TEST_P(CheckFile, WarnsExactlyAboutItsMistakes) {
  const CheckCase& c = GetParam();
  const CheckReport report = CheckSettings(c.file);
  EXPECT_EQ(WarningCodes(report), c.warnings);
  EXPECT_EQ(report.outcome.traceLevel, c.traceLevel);
  EXPECT_EQ(report.outcome.gpuVersion, c.gpuVersion);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckFile,
    testing::Values(
        CheckCase{"Clean",
                  "# logging for the support case\r\ngpu.trace_all\r\n\r\n  gpu.version = 2\r\n"
                  "gpu.fps\r\ngpu.disable_fence_sync\r\ngpu.console=",
                  {},
                  4,
                  2},
        CheckCase{"Empty", "", {}, 0, 0},
        CheckCase{"Typo", "gpu.trace_al\n", {"1:unknown-key"}, 0, 0},
        CheckCase{"SwappedLetters", "gpu.verison=2\n", {"1:unknown-key"}, 0, 0},
        CheckCase{"UnrelatedKey", "render.mode=fast\n", {"1:unknown-key"}, 0, 0},
        CheckCase{"LetterCase", "GPU.Trace_All\n", {"1:key-case"}, 0, 0},
        CheckCase{"ByteOrderMark", "\xEF\xBB\xBFgpu.info\ngpu.fps\n", {"1:byte-order-mark"}, 0, 0},
        CheckCase{"ByteOrderMarkBeforeComment",
                  "\xEF\xBB\xBF# notes\ngpu.info\n",
                  {"1:byte-order-mark"},
                  1,
                  0},
        CheckCase{"ValueOfTraceKey", "gpu.trace_all=0\n", {"1:value-ignored"}, 4, 0},
        CheckCase{"ValueOfSwitch", "gpu.console = off\n", {"1:value-ignored"}, 0, 0},
        CheckCase{"VersionOutOfRange", "gpu.version=3\n", {"1:version-ignored"}, 0, 0},
        CheckCase{"VersionWithoutValue", "gpu.version\n", {"1:version-ignored"}, 0, 0},
        CheckCase{"VersionReadAsNumber", "gpu.version=1x\n", {"1:version-read-as"}, 0, 1},
        CheckCase{"LaterLineOverrides",
                  "gpu.version=2\ngpu.info\ngpu.version=1\n",
                  {"3:overrides"},
                  1,
                  1},
        CheckCase{"RepeatedSwitch", "gpu.fps\ngpu.fps\n", {"2:overrides"}, 0, 0},
        CheckCase{"SeveralTraceKeys",
                  "gpu.info\ngpu.print_call\ngpu.trace_error\n",
                  {"1:trace-levels", "3:trace-levels"},
                  3,
                  0},
        CheckCase{"NothingBeforeEquals", "gpu.info\n= 2\n", {"2:ignored-line"}, 1, 0},
        CheckCase{"CommentAfterKey", "gpu.console # on\n", {"1:trailing-comment"}, 0, 0},
        CheckCase{"NulByte", std::string("gpu.info\n\0gpu.trace_all\n", 24), {"0:nul-byte"}, 1, 0},
        CheckCase{"TooLarge", "gpu.info\n" + std::string(70000, '\n'), {"0:too-large"}, 0, 0}),
    [](const testing::TestParamInfo<CheckCase>& test) { return test.param.name; });

// A file of one line that earns exactly one warning, with the full text expected of it. The test
// below fails for a file with more lines or warnings.
struct MessageCase {
  const char* name;
  const char* file;
  const char* message;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class CheckMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(CheckMessage, SaysWhatWasMeant) {
  const MessageCase& c = GetParam();
  const CheckReport report = CheckSettings(c.file);
  // ASSERT and not EXPECT, here and on the warnings: the checks that follow index element 0, which
  // must not be reached when the vector is empty.
  ASSERT_EQ(report.lines.size(), 1u);
  ASSERT_EQ(report.lines[0].warnings.size(), 1u);
  EXPECT_EQ(report.lines[0].warnings[0].message, c.message);
}

// Covers a near miss (a letter left out, two swapped, the prefix forgotten), which brings a
// suggestion, and a key close to nothing known, whose message ends after the key.
INSTANTIATE_TEST_SUITE_P(
    Suggestions, CheckMessage,
    testing::Values(
        MessageCase{"MissingLetter", "gpu.trace_al",
                    "unknown key \"gpu.trace_al\": did you mean \"gpu.trace_all\"?"},
        MessageCase{"SwappedLetters", "gpu.fsp",
                    "unknown key \"gpu.fsp\": did you mean \"gpu.fps\"?"},
        MessageCase{"MissingPrefix", "disable_fence_sync",
                    "unknown key \"disable_fence_sync\": did you mean \"gpu.disable_fence_sync\"?"},
        MessageCase{"NothingClose", "render.mode", "unknown key \"render.mode\""},
        MessageCase{"LetterCase", "GPU.CONSOLE",
                    "\"GPU.CONSOLE\" differs from \"gpu.console\" only by letter case; keys are "
                    "case-sensitive, so this line has no effect"},
        MessageCase{"ValueOfTraceKey", "gpu.trace_all=0",
                    "\"gpu.trace_all\" takes no value: \"0\" is ignored, and the key alone turns "
                    "full tracing on (TRACE_ALL)"},
        MessageCase{"ByteOrderMark", "\xEF\xBB\xBFgpu.trace_all",
                    "the file begins with a UTF-8 byte-order mark, which becomes part of the first "
                    "key, so \"gpu.trace_all\" on this line is not recognised; \"zninfo fix\" "
                    "removes the mark"}),
    [](const testing::TestParamInfo<MessageCase>& test) { return test.param.name; });

// The worked example of the file format: each line's kind and effect, parsed
// by the library's own line parser.
TEST(CheckLines, SayWhatEachLineDoes) {
  const CheckReport report = CheckSettings(
      "gpu.trace_error\r\n  # gpu.trace_all\r\ngpu.version = 2\r\ngpu.info=\r\n= ignored\r\n"
      "gpu.version=1x\r\n");
  // Must stop the test on a mismatch, because the loop uses the index of a report line to read the
  // six rows of the expected table.
  ASSERT_EQ(report.lines.size(), 6u);
  const struct {
    const char* text;
    const char* kind;
    const char* effect;
  } expected[] = {
      {"gpu.trace_error", "key", "sets trace level 2 (TRACE_ERROR)"},
      {"  # gpu.trace_all", "comment", "comment"},
      {"gpu.version = 2", "key-value", "no effect: line 6 sets \"gpu.version\" again"},
      {"gpu.info=", "key-value",
       "no effect: \"gpu.trace_error\" on line 1 sets a higher trace level"},
      {"= ignored", "empty-key", "ignored: there is no key before '='"},
      {"gpu.version=1x", "key-value", "forces GPU version 1"},
  };
  for (size_t i = 0; i < report.lines.size(); ++i) {
    // Adds the line's text to a failure message, which otherwise would not tell which pass of the
    // loop failed.
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(report.lines[i].text, expected[i].text);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(LineKindName(report.lines[i].kind), expected[i].kind);
    EXPECT_EQ(report.lines[i].effect, expected[i].effect);
  }
  EXPECT_EQ(report.outcome.traceLevel, 2);
  EXPECT_EQ(report.outcome.gpuVersion, 1);
}

// A gpu.version that a later line sets again does nothing, whether its own
// value would force a version or not: only the last line's effect says what
// is forced.
TEST(CheckLines, AVersionSetAgainLaterHasNoEffect) {
  const CheckReport report = CheckSettings("gpu.version = 3\ngpu.version = 1\ngpu.version = 2\n");
  ASSERT_EQ(report.lines.size(), 3u);
  EXPECT_EQ(report.lines[0].effect, "no effect: line 2 sets \"gpu.version\" again");
  EXPECT_EQ(report.lines[1].effect, "no effect: line 3 sets \"gpu.version\" again");
  EXPECT_EQ(report.lines[2].effect, "forces GPU version 2");
  EXPECT_EQ(report.outcome.gpuVersion, 2);
}

}  // namespace
}  // namespace zn::zninfo
