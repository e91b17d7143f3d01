// test_log_tail.cpp - a log file's last lines read from its end, the lines
// it cuts, the reasons a file cannot be read, and the counting and tags of
// log lines (over the fake platform).

#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "tools/logs/read_hook.h"
#include "zninfo/logs/log_tail.h"
#include "zninfo/report/redact.h"

namespace zn::zninfo {
namespace {

using Lines = std::vector<std::string>;

TEST(LastLines, CountsFromTheEndWhateverTheLineEnds) {
  EXPECT_EQ(LastLines("a\r\nb\r\nc\r\n", 2), (Lines{"b", "c"}));
  EXPECT_EQ(LastLines("a\nb\nc", 2), (Lines{"b", "c"}));
  EXPECT_EQ(LastLines("a\r\nb\r\n", 200), (Lines{"a", "b"}));
  EXPECT_EQ(LastLines("a\r\n\r\nb\r\n", 2), (Lines{"", "b"}));
  EXPECT_EQ(LastLines("a\n\nb\n", 3), (Lines{"a", "", "b"}));
  EXPECT_EQ(LastLines("\na\nb\n", 2), (Lines{"a", "b"}));
  EXPECT_EQ(LastLines("\na\nb\n", 3), (Lines{"", "a", "b"}));
  EXPECT_EQ(LastLines("", 10), Lines{});
  EXPECT_EQ(LastLines("a\r\n", 0), Lines{});
}

TEST(ParseLineCount, TakesACountOfAtLeastOneAndNothingElse) {
  const std::pair<const char*, size_t> counts[] = {
      {"1", 1}, {"200", 200}, {"007", 7}, {"18446744073709551615", SIZE_MAX}};
  for (const auto& [text, expected] : counts) {
    size_t count = 0;
    std::string why;
    EXPECT_TRUE(ParseLineCount(text, &count, &why)) << text;
    EXPECT_EQ(count, expected) << text;
  }
  for (const char* text : {"0", "00", "-1", "+1", "", "x", "1x", " 1", "1.5",
                           "18446744073709551616", "99999999999999999999999"}) {
    size_t count = 12345;
    std::string why;
    EXPECT_FALSE(ParseLineCount(text, &count, &why)) << text;
    EXPECT_EQ(count, 12345u) << text;
    EXPECT_NE(why.find("--tail takes a count of lines"), std::string::npos) << why;
  }
}

// Read backwards in blocks smaller than a line, the tail is what LastLines
// finds in the whole text, as the file's own bytes.
TEST(ReadLogTail, GivesTheLastLinesAsTheFilesBytes) {
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\log.txt";
  const std::string texts[] = {"a\r\nbb\r\nccc\r\n",
                               "a\nbb\nccc",
                               "first line, longer than a block\r\nsecond\r\n\r\nlast\r\n",
                               "\r\n\r\n",
                               "one line without an end",
                               ""};
  for (const std::string& text : texts) {
    platform.state().files[path] = text;
    for (size_t count : {1, 2, 3, 10}) {
      for (uint32_t block : {1u, 3u, 7u, 65536u}) {
        const LogTail tail = ReadLogTail(path, count, block);
        ASSERT_TRUE(tail.read) << tail.why;
        EXPECT_EQ(tail.bytes, text.substr(TailStart(text, count)))
            << count << " lines of \"" << text << "\" in blocks of " << block;
        EXPECT_EQ(LastLines(tail.bytes, count), LastLines(text, count));
      }
    }
    EXPECT_EQ(ReadLogTail(path, 0, 3).bytes, text);
  }
  EXPECT_EQ(TailStart("a\r\nb\r\nc\r\n", 2), 3u);
  EXPECT_EQ(TailStart("a\r\nb\r\nc", 1), 6u);

  // From the end: the last lines of a 32 MiB log take one block.
  std::string& large = platform.state().files[path];
  large.assign(32 * 1024 * 1024, 'x');
  large += "\r\nrender  last but one\r\nrender  last\r\n";
  fake::ScopedCallHook hook(OnRead);
  g_reads = 0;
  EXPECT_EQ(ReadLogTail(path, 2).bytes, "render  last but one\r\nrender  last\r\n");
  EXPECT_LE(g_reads, 2);

  const LogTail missing = ReadLogTail("C:\\nothing.txt", 5);
  EXPECT_FALSE(missing.exists);
  EXPECT_FALSE(missing.read);
}

struct CutCase {
  const char* name;
  std::string text;
  size_t count;
  std::string tail;  // what is given
  bool cut;
};

// A line longer than any the library writes takes no more than kMaxLineBytes
// of the tail, and nothing before it is read: the zeros a crash leaves at
// the end of a large log cost one block, not the file.
TEST(ReadLogTail, CutsALineLongerThanTheLibraryWritesAndReadsNoFurther) {
  const size_t cap = static_cast<size_t>(kMaxLineBytes);
  const std::string atCap = std::string(cap - 2, 'z') + "\r\n";
  const std::string overCap = std::string(cap + 500, 'y') + "\r\n";
  // The last `cap` bytes of a line in which a machine's name "HANS-PC" lies
  // across the cut: they start at its "ANS-PC".
  const std::string nameEnd = "ANS-PC said " + std::string(cap - 14, 'z') + "\r\n";
  const CutCase cases[] = {
      {"a line of the cap is whole", "a\r\n" + atCap + "b\r\n", 3, "a\r\n" + atCap + "b\r\n",
       false},
      {"a longer line is its end", "a\r\n" + overCap + "b\r\n", 3,
       overCap.substr(overCap.size() - cap) + "b\r\n", true},
      // (Its run of x is longer than a word that the cut is widened to.)
      {"a longer last line without an end", "a\r\n" + std::string(cap + 300, 'x'), 2,
       std::string(cap, 'x'), true},
      {"a longer last line without an end, as one word", "a\r\n" + std::string(cap + 1, 'x'), 2,
       std::string(cap + 1, 'x'), true},
      {"zeros after the last line", "a\r\nb\r\n" + std::string(64 * 1024 * 1024, '\0'), 5,
       std::string(cap, '\0'), true},
      // A word that the cut would split starts the tail whole, so that a
      // name there is shown (and redacted) whole; a cut between words, or
      // in a run longer than any name, stays where it is.
      {"a word across the cut is whole", "a\r\n" + std::string(600, 'y') + " H" + nameEnd, 3,
       "H" + nameEnd, true},
      {"a word that starts the file is whole", "H" + nameEnd, 3, "H" + nameEnd, true},
      {"a word that starts its line is whole", "a\r\nH" + nameEnd, 3, "H" + nameEnd, true},
      {"a word after a lone CR is whole", "a\rH" + nameEnd, 3, "H" + nameEnd, true},
      {"a word after a tab is whole", "a\tH" + nameEnd, 3, "H" + nameEnd, true},
      {"a cut between words", "a\r\n" + std::string(600, 'y') + " " + nameEnd, 3, nameEnd, true},
  };
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\log.txt";
  fake::ScopedCallHook hook(OnRead);
  for (const CutCase& c : cases) {
    platform.state().files[path] = c.text;
    for (uint32_t block : {1000u, 65536u}) {
      g_reads = 0;
      const LogTail tail = ReadLogTail(path, c.count, block);
      ASSERT_TRUE(tail.read) << c.name << ": " << tail.why;
      EXPECT_TRUE(tail.bytes == c.tail)
          << c.name << " in blocks of " << block << ": " << tail.bytes.size() << " bytes";
      EXPECT_EQ(tail.cut, c.cut) << c.name;
      EXPECT_LE(g_reads, static_cast<int>((c.tail.size() + block - 1) / block + 1))
          << c.name << " in blocks of " << block;
    }
  }
}

// The machine's name across the cut of a long line leaves nothing of itself
// in a redacted tail.
TEST(ReadLogTail, ANameAcrossTheCutIsRedactedWhole) {
  const size_t cap = static_cast<size_t>(kMaxLineBytes);
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\log.txt";
  platform.state().files[path] = "a\r\n" + std::string(600, 'y') + " render] HANS-PC said " +
                                 std::string(cap - 14, 'z') + "\r\n";
  const LogTail tail = ReadLogTail(path, 5);
  ASSERT_TRUE(tail.read && tail.cut) << tail.why;
  Redaction redaction;
  redaction.names = {{"HANS-PC", "<machine>"}};
  const std::string shown = Redact(kCutLineMark + tail.bytes, redaction);
  EXPECT_EQ(shown.find("ANS-PC"), std::string::npos) << shown.substr(0, 100);
  EXPECT_EQ(shown.rfind(std::string(kCutLineMark) + "<machine> said zzz", 0), 0u)
      << shown.substr(0, 100);
}

// The followed file's content, cut to two bytes as the next read begins.
std::string* g_shortenedOnRead = nullptr;

void ShortenOnRead(fake::HookedCall call) {
  if (call != fake::HookedCall::kReadSome || g_shortenedOnRead == nullptr) return;
  g_shortenedOnRead->resize(2);
  g_shortenedOnRead = nullptr;
}

struct UnreadCase {
  const char* name;
  std::function<void(fake::FakeState&)> make;
  size_t count;
  const char* why;
};

// A file that cannot be read is said to be so, with the reason; never an
// empty log.
TEST(ReadLogTail, SaysWhyAFileCannotBeRead) {
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\log.txt";
  const UnreadCase cases[] = {
      {"a read fails", [](fake::FakeState& s) { s.readFails = true; }, 5,
       "The device is not ready."},
      {"a read fails, the whole file", [](fake::FakeState& s) { s.readFails = true; }, 0,
       "The device is not ready."},
      {"its size cannot be had", [](fake::FakeState& s) { s.fileSizeFails = true; }, 5,
       "its size cannot be read"},
      {"more lines than are taken at once",
       [&path](fake::FakeState& s) {
         for (std::string& f = s.files[path]; f.size() <= kMaxWholeLogBytes + 100000;)
           f += "render  a frame\r\n";
       },
       10000000, "lines hold more than the 16777216 bytes that zninfo takes at once"},
      {"shortened while it is read",
       [&path](fake::FakeState& s) {
         s.files[path] = "render  one\r\nrender  two\r\n";
         g_shortenedOnRead = &s.files[path];
       },
       5, "it was shortened while it was read"},
      {"too large to be taken whole",
       [&path](fake::FakeState& s) { s.files[path].resize(kMaxWholeLogBytes + 1, 'x'); }, 0,
       "more than the 16777216 that zninfo takes whole"},
  };
  fake::ScopedCallHook hook(ShortenOnRead);
  for (const UnreadCase& c : cases) {
    fake::ScopedFakePlatform platform;
    platform.state().failureText = "The device is not ready.";
    platform.state().files[path] = "unknown  a line\r\n";
    c.make(platform.state());
    const LogTail tail = ReadLogTail(path, c.count);
    EXPECT_TRUE(tail.exists) << c.name;
    EXPECT_FALSE(tail.read) << c.name;
    EXPECT_NE(tail.why.find(c.why), std::string::npos) << c.name << ": " << tail.why;
    EXPECT_EQ(tail.bytes, "") << c.name;
  }
}

TEST(SplitLogLine, TakesTheTagBeforeTheTwoBlanks) {
  std::string tag, message;
  ASSERT_TRUE(SplitLogLine("unknown  window raw opengl version 4.6", &tag, &message));
  EXPECT_EQ(tag, "unknown");
  EXPECT_EQ(message, "window raw opengl version 4.6");
  ASSERT_TRUE(SplitLogLine("gl  a  b", &tag, &message));
  EXPECT_EQ(message, "a  b");
  EXPECT_FALSE(SplitLogLine("no tag here", &tag, &message));
  EXPECT_FALSE(SplitLogLine("  starts blank", &tag, &message));
}

}  // namespace
}  // namespace zn::zninfo
