// test_settings_fix.cpp - "zninfo fix": a byte-order mark removed, UTF-16
// made UTF-8, every line and line end as it was.

#include <gtest/gtest.h>

#include <string>

#include "zninfo/settings/settings_check.h"
#include "zninfo/settings/settings_edit.h"
#include "zninfo/settings/settings_fix.h"
#include "zninfo/settings/settings_state.h"

namespace zn::zninfo {
namespace {

// `text` in UTF-16, as Notepad's "Unicode" (little-endian, with the mark)
// and the ">" of Windows PowerShell 5 save it.
std::string Utf16(const std::u16string& text, bool bigEndian, bool byteOrderMark) {
  std::string bytes;
  // The mark goes in front as an ordinary unit, so the loop gives it the same byte order as the
  // text: FF FE at the start when little-endian, FE FF when big-endian.
  for (const char16_t unit : byteOrderMark ? u"\uFEFF" + text : text) {
    // For U+2603 the high byte is 26 and the low byte 03, so little-endian gives 03 26 and
    // big-endian 26 03.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// A comment in three scripts and an emoji (a surrogate pair), CR LF, LF, a
// lone CR and no final line end.
const std::u16string kUnicode = u"# caf\u00E9 \u2603 \U0001F600\r\ngpu.info\r\n\ngpu.fps\rx\n= 1";
// kUnicode as UTF-8: U+00E9 takes two bytes and U+2603 three, and the surrogate pair must join
// into one four-byte sequence, not two of three bytes. The line ends stay exactly as they are.
const std::string kUtf8 =
    "# caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\r\ngpu.info\r\n\ngpu.fps\rx\n= 1";

struct FixCase {
  const char* name;
  std::string before;
  EditStatus status;
  std::string after;    // for kChanged
  const char* message;  // part of it
};

// GoogleTest finds this through the argument's namespace and shows the case's name in a failure
// instead of a dump of the struct.
void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }

class FixFile : public testing::TestWithParam<FixCase> {};

TEST_P(FixFile, LeavesEveryLineAsTheLibraryCanReadIt) {
  const FixCase& c = GetParam();
  const Edit edit = FixEncoding(c.before);
  EXPECT_EQ(edit.status, c.status) << edit.message;
  EXPECT_NE(edit.message.find(c.message), std::string::npos) << edit.message;
  if (c.status != EditStatus::kChanged) {
    // Without a change there are no bytes to take for a result, so a refused or unchanged case has
    // nothing further to read back.
    EXPECT_TRUE(edit.bytes.empty());
    return;
  }
  EXPECT_TRUE(edit.bytes == c.after) << edit.bytes;
  // Read now, and with nothing about the encoding left to say.
  const SettingsAnalysis analysis = AnalyzeSettingsBytes(edit.bytes);
  // The converted text must also pass the library's own limits, not just equal the expected bytes.
  EXPECT_EQ(analysis.state, SettingsState::kRead) << analysis.why;
  for (const LineReport& line : analysis.check.lines)
    for (const Warning& warning : line.warnings) EXPECT_NE(warning.code, "byte-order-mark");
  // A second fix finds nothing to do. For ByteOrderMarkTwice this means both marks go in one pass.
  EXPECT_EQ(FixEncoding(edit.bytes).status, EditStatus::kUnchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FixFile,
    testing::Values(
        FixCase{"ByteOrderMark", "\xEF\xBB\xBFgpu.info\r\n# x\r\n", EditStatus::kChanged,
                "gpu.info\r\n# x\r\n", "removed the UTF-8 byte-order mark"},
        FixCase{"ByteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBFgpu.fps", EditStatus::kChanged,
                "gpu.fps", "removed the UTF-8 byte-order mark"},
        FixCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", EditStatus::kChanged, "", "byte-order mark"},
        FixCase{"Utf16LittleEndianWithMark", Utf16(kUnicode, false, true), EditStatus::kChanged,
                kUtf8, "converted from UTF-16 (little-endian, with a byte-order mark) to UTF-8"},
        FixCase{"Utf16LittleEndian", Utf16(kUnicode, false, false), EditStatus::kChanged, kUtf8,
                "(little-endian, without a byte-order mark)"},
        FixCase{"Utf16BigEndianWithMark", Utf16(kUnicode, true, true), EditStatus::kChanged, kUtf8,
                "(big-endian, with a byte-order mark)"},
        FixCase{"Utf16BigEndian", Utf16(kUnicode, true, false), EditStatus::kChanged, kUtf8,
                "(big-endian, without a byte-order mark)"},
        // The two-byte characters of UTF-8 (Cyrillic, Hebrew, Arabic) and
        // its edges.
        FixCase{"Utf16OfTwoByteCharacters",
                Utf16(u"# \u0080 \u0416\u05D0\u0627 \u07FF \u0800\ngpu.info\n", false, true),
                EditStatus::kChanged,
                "# \xC2\x80 \xD0\x96\xD7\x90\xD8\xA7 \xDF\xBF \xE0\xA0\x80\ngpu.info\n",
                "converted from UTF-16"},
        FixCase{"Utf16WithTwoMarks", Utf16(u"\uFEFFgpu.info\n", false, true), EditStatus::kChanged,
                "gpu.info\n", "UTF-16"},
        // The largest UTF-16 file that becomes one the library reads.
        FixCase{"Utf16AtTheLimit", Utf16(std::u16string(65536, u'#'), false, true),
                EditStatus::kChanged, std::string(65536, '#'), "UTF-16"},
        FixCase{"Utf16PastTheLimit", Utf16(std::u16string(65537, u'#'), false, true),
                EditStatus::kRefused, "", "larger than 131074 bytes"},
        FixCase{"Utf16TooLargeAsUtf8", Utf16(std::u16string(30000, u'\u2603'), false, true),
                EditStatus::kRefused, "", "would be 90000 bytes long"},
        FixCase{"LoneSurrogate", Utf16(u"gpu.info\n\xD800x", false, true), EditStatus::kRefused, "",
                "a lone surrogate) at offset 20"},
        FixCase{"OddLength", Utf16(u"gpu.info", false, true) + "x", EditStatus::kRefused, "",
                "odd number of bytes (19)"},
        FixCase{"Utf16OfNulCharacters", Utf16(std::u16string(u"a\0a\0a\0a\0", 8), false, true),
                EditStatus::kRefused, "", "still have a NUL byte in most pairs"},
        FixCase{"NothingToFix", "gpu.info\r\n\xC3\xA9\n", EditStatus::kUnchanged, "",
                "nothing to fix"},
        FixCase{"Empty", "", EditStatus::kUnchanged, "", "nothing to fix"},
        FixCase{"TooLargeButNotAMatterOfEncoding", std::string(65537, '#'), EditStatus::kRefused,
                "", "changes only the encoding"}),
    [](const testing::TestParamInfo<FixCase>& test) { return test.param.name; });

}  // namespace
}  // namespace zn::zninfo
