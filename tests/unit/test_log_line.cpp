// test_log_line.cpp - the line composer and the message formatter: line ends,
// cuts and the byte counts that reach the file.

#include <gtest/gtest.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "log/log_line.h"

namespace zn::log {
namespace {

// Checks how a tag and a message become one log line: tag, two spaces and message are joined, cut
// to 8189 characters, and ended with CR LF. A text that ends in a bare LF has that LF turned into
// CR LF instead of gaining a second line end. Compose and Format wrap the two functions under test
// in stack buffers and hand back strings, so cases can compare contents and byte counts. One test
// feeds Format's result to Compose, which applies both cuts in turn: 8190 in the formatter, then
// 8189 in the composer.
std::string Compose(const std::string& tag, const std::string& message) {
  char line[kLineBufferSize];
  const size_t length = ComposeLine(line, tag.c_str(), message.c_str());
  // The returned length leaves out the terminator, which must sit right behind the line end.
  EXPECT_EQ(line[length], '\0');
  // Built from the returned length, not up to the first NUL, so a wrong length shows up in the
  // comparison.
  return std::string(line, length);
}

// Takes variable arguments because FormatLogMessage wants a va_list. The result is read up to its
// NUL, so the formatter must terminate the text even when it cuts it.
std::string Format(const char* format, ...) {
  char message[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  FormatLogMessage(message, format, args);
  va_end(args);
  return message;
}

struct LineCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only letters
  // and digits.
  const char* name;
  std::string tag;
  std::string message;
  std::string expected;
};

// GoogleTest picks this up to describe a parameter; without it a failure would dump texts of up to
// 9000 characters.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ComposeLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ComposeLineTest, GivesTheExpectedLine) {
  const LineCase& c = GetParam();
  EXPECT_EQ(Compose(c.tag, c.message), c.expected);
}

// Composed texts of exactly 8189 characters, the longest kept whole.
const std::string k8187(8187, 'x');

// Lengths at the cut, with "GL" and two spaces taking 4 characters: 8185 more fill the 8189
// exactly. With 8184 one place is left, and the character that lands there decides the ending: a
// CR stays and gets CR LF after it, an LF is replaced by CR LF.
INSTANTIATE_TEST_SUITE_P(
    Lines, ComposeLineTest,
    testing::Values(LineCase{"VersionNotice", "unknown", "lpszVersion is empty string",
                             "unknown  lpszVersion is empty string\r\n"},
                    LineCase{"Short", "GL", "abc", "GL  abc\r\n"},
                    LineCase{"FinalLfBecomesCrLf", "GL", "abc\n", "GL  abc\r\n"},
                    LineCase{"FinalCrLfGetsAnother", "GL", "abc\r\n", "GL  abc\r\n\r\n"},
                    LineCase{"LoneCr", "GL", "abc\r", "GL  abc\r\r\n"},
                    LineCase{"TwoLfs", "GL", "abc\n\n", "GL  abc\n\r\n"},
                    LineCase{"InnerLfsStay", "GL", "a\nb\nc", "GL  a\nb\nc\r\n"},
                    LineCase{"LfOnly", "GL", "\n", "GL  \r\n"},
                    LineCase{"EmptyMessage", "GL", "", "GL  \r\n"},
                    LineCase{"EmptyTag", "", "abc", "  abc\r\n"},
                    LineCase{"EmptyTagAndMessage", "", "", "  \r\n"},
                    LineCase{"PercentSignsPassThrough", "GL", "100%d %s %%", "GL  100%d %s %%\r\n"},
                    LineCase{"EightBitBytes", "\xE9", "\x80\xFF", "\xE9  \x80\xFF\r\n"},
                    LineCase{"LongestWholeLine", "", k8187, "  " + k8187 + "\r\n"},
                    LineCase{"LongestWholeLineEndingInLf", "", k8187.substr(1) + "\n",
                             "  " + k8187.substr(1) + "\r\n"},
                    LineCase{"CutAfter8189", "GL", std::string(9000, 'm'),
                             "GL  " + std::string(8185, 'm') + "\r\n"},
                    // The message's own line end lies beyond the cut and is lost.
                    LineCase{"CutDropsLineEnd", "GL", std::string(8185, 'm') + "\r\n",
                             "GL  " + std::string(8185, 'm') + "\r\n"},
                    // The cut falls between CR and LF: the kept CR is an ordinary last
                    // character, so CR LF follows it.
                    LineCase{"CutBetweenCrAndLf", "GL", std::string(8184, 'm') + "\r\n",
                             "GL  " + std::string(8184, 'm') + "\r\r\n"},
                    LineCase{"CutKeepsLfWithoutCr", "GL", std::string(8184, 'm') + "\n\n",
                             "GL  " + std::string(8184, 'm') + "\r\n"},
                    LineCase{"TagAloneFillsTheLine", std::string(9000, 't'), "abc",
                             std::string(8189, 't') + "\r\n"},
                    LineCase{"SeparatorCut", std::string(8188, 't'), "abc",
                             std::string(8188, 't') + " \r\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The sums are 7 + 2 + 27 + 2 = 38 and 2 + 2 + 3 + 2 = 9. The 9000-character message is cut to
// 8190, joined to 8194, cut to 8189, and ends at 8191 with CR LF.
TEST(ComposeLine, ByteCountsOfTheWorkedCases) {
  EXPECT_EQ(Compose("unknown", "lpszVersion is empty string").size(), 38u);
  EXPECT_EQ(Compose("GL", "abc").size(), 9u);
  EXPECT_EQ(Compose("GL", Format("%s", std::string(9000, 'm').c_str())).size(), 8191u);
  // A cut line that ends in LF is the one case that stops at 8190.
  EXPECT_EQ(Compose("", std::string(8186, 'x') + "\n\n").size(), 8190u);
}

TEST(FormatLogMessage, CutsAt8190Characters) {
  const std::string longText(9000, 'a');
  EXPECT_EQ(Format("%s", longText.c_str()), std::string(8190, 'a'));
  // Exactly 8190 characters pass uncut, and below 8189 plus "!" shows that the last place is
  // usable.
  EXPECT_EQ(Format("%s", longText.substr(0, 8190).c_str()).size(), 8190u);
  EXPECT_EQ(Format("%s!", longText.substr(0, 8189).c_str()), longText.substr(0, 8189) + "!");
}

TEST(FormatLogMessage, FormatsArguments) {
  EXPECT_EQ(Format("window raw opengl version %d.%d", 4, -6), "window raw opengl version 4.-6");
  // An argument's own percent signs are copied, not formatted a second time.
  EXPECT_EQ(Format("%s", "100%d"), "100%d");
  EXPECT_EQ(Format(""), "");
}

// The message as the C runtime's formatter alone writes it, cut as
// FormatLogMessage cuts it.
std::string FormatByCRuntime(const char* format, ...) {
  char message[kMessageBufferSize] = {};
  va_list args;
  va_start(args, format);
  vsnprintf(message, kMessageFormatSize, format, args);
  va_end(args);
  message[kMessageFormatSize - 1] = '\0';
  return message;
}

#define EXPECT_SAME_AS_C_RUNTIME(...) EXPECT_EQ(Format(__VA_ARGS__), FormatByCRuntime(__VA_ARGS__))

// Formats of text, %d, %i, %u, %s and %% are written without the C runtime,
// and every other goes to it: both give its bytes, at the edges of the
// integers, the cut, and the formats that must not be taken for simple ones.
TEST(FormatLogMessage, WritesWhatTheCRuntimeWrites) {
  const std::string k8189(8189, 'a');
  EXPECT_SAME_AS_C_RUNTIME("frame %d took %d us", 1234, 5678);
  EXPECT_SAME_AS_C_RUNTIME("%d %d %d %d %i", 0, -1, INT_MIN, INT_MAX, -42);
  EXPECT_SAME_AS_C_RUNTIME("%u %u %u", 0u, 7u, UINT_MAX);
  EXPECT_SAME_AS_C_RUNTIME("100%% of %s, %s.", "it", "");
  EXPECT_SAME_AS_C_RUNTIME("%s%d", k8189.c_str(), 7);     // 8190: whole
  EXPECT_SAME_AS_C_RUNTIME("%s%d", k8189.c_str(), 75);    // cut in the number
  EXPECT_SAME_AS_C_RUNTIME("%s%d", k8189.c_str(), -5);    // cut before the digit
  EXPECT_SAME_AS_C_RUNTIME("%s%%%%", k8189.c_str());      // cut between the signs
  EXPECT_SAME_AS_C_RUNTIME("%s!!", k8189.c_str());        // cut in the text
  EXPECT_SAME_AS_C_RUNTIME("%s%s", k8189.c_str(), "bc");  // cut in the second text
  EXPECT_SAME_AS_C_RUNTIME("%5d|%-4d|%05d|%+d|% d", 42, 42, 42, 42, 42);
  EXPECT_SAME_AS_C_RUNTIME("%.2s|%3s|%ld|%lld|%x|%c|%.1f", "abc", "z", 5L, 6LL, 255, 'q', 0.25);
  EXPECT_SAME_AS_C_RUNTIME("%s then %d", "text", 3);
  EXPECT_SAME_AS_C_RUNTIME("%s%u", k8189.c_str(), 75u);  // cut in an unsigned number
  const char* const noText = nullptr;
  EXPECT_SAME_AS_C_RUNTIME("a %s b", noText);  // a null text: the C runtime's own words
}

// A text the C runtime cannot write (a wide character that the process's C
// locale does not spell): it stops there and answers -1; what it wrote
// before stays, and the message still ends.
TEST(FormatLogMessage, AFormatTheCRuntimeRefusesKeepsWhatItWrote) {
  EXPECT_EQ(Format("before %ls after", L"\u20AC"), "before ");
}

}  // namespace
}  // namespace zn::log
