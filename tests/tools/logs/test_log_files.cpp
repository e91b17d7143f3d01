// test_log_files.cpp - the log tail, log line tags, times, and following a
// log file as it grows, is emptied and comes back (over the fake platform).

#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include <chrono>

#include "platform/fake/fake_platform.h"
#include "zninfo/logs/log_copy.h"
#include "zninfo/logs/log_folder.h"
#include "zninfo/logs/log_follow.h"
#include "zninfo/logs/log_tail.h"

namespace zn::zninfo {
namespace {

using Lines = std::vector<std::string>;

TEST(LastLines, CountsFromTheEndWhateverTheLineEnds) {
  EXPECT_EQ(LastLines("a\r\nb\r\nc\r\n", 2), (Lines{"b", "c"}));
  EXPECT_EQ(LastLines("a\nb\nc", 2), (Lines{"b", "c"}));
  EXPECT_EQ(LastLines("a\r\nb\r\n", 200), (Lines{"a", "b"}));
  EXPECT_EQ(LastLines("a\r\n\r\nb\r\n", 2), (Lines{"", "b"}));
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

// What the hook below does while a block of the followed file is read.
std::string* g_growing = nullptr;  // the followed file's content
std::string g_arrivesDuringRead;   // appended as the next read begins
int g_reads = 0;

void OnRead(fake::HookedCall call) {
  if (call != fake::HookedCall::kReadSome) return;
  ++g_reads;
  if (g_growing != nullptr && !g_arrivesDuringRead.empty()) {
    *g_growing += g_arrivesDuringRead;
    g_arrivesDuringRead.clear();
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
  const CutCase cases[] = {
      {"a line of the cap is whole", "a\r\n" + atCap + "b\r\n", 3, "a\r\n" + atCap + "b\r\n",
       false},
      {"a longer line is its end", "a\r\n" + overCap + "b\r\n", 3,
       overCap.substr(overCap.size() - cap) + "b\r\n", true},
      {"a longer last line without an end", "a\r\n" + std::string(cap + 1, 'x'), 2,
       std::string(cap, 'x'), true},
      {"zeros after the last line", "a\r\nb\r\n" + std::string(64 * 1024 * 1024, '\0'), 5,
       std::string(cap, '\0'), true},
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
      {"too large to be taken whole",
       [&path](fake::FakeState& s) { s.files[path].resize(kMaxWholeLogBytes + 1, 'x'); }, 0,
       "more than the 16777216 that zninfo takes whole"},
  };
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

// The whole file, whatever its size, a block at a time; a read that fails
// is said, with the reason.
TEST(CopyLogFile, CopiesTheBytesOfAnySizeAndSaysWhyNot) {
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\log.txt";
  std::string& file = platform.state().files[path];
  file = "a\r\nb\n\r\r\n";
  file.resize(kMaxWholeLogBytes + 70000, '\0');
  file += "last\r\n";
  std::string copied, why;
  size_t pieces = 0;
  bool exists = false;
  const auto write = [&](const std::string& bytes) {
    copied += bytes;
    ++pieces;
  };
  ASSERT_TRUE(CopyLogFile(path, write, &exists, &why)) << why;
  EXPECT_TRUE(copied == file);
  EXPECT_GT(pieces, 200u);

  copied.clear();
  platform.state().readFails = true;
  platform.state().failureText = "The device is not ready.";
  EXPECT_FALSE(CopyLogFile(path, write, &exists, &why));
  EXPECT_TRUE(exists);
  EXPECT_EQ(why, "The device is not ready.");
  EXPECT_EQ(copied, "");
  EXPECT_FALSE(CopyLogFile("C:\\nothing.txt", write, &exists, &why));
  EXPECT_FALSE(exists);
}

struct PlaceCase {
  const char* name;
  std::vector<std::string> folders;     // that exist, below the app-data folder
  std::vector<std::string> files;       // that exist
  std::vector<std::string> unwritable;  // of those
  const char* problem;                  // null: writable
};

// Whether the first log line can make its folder and file, asked of the
// fake without making anything. (Root writes into any folder on Linux, so
// this is where each case is set up; the zninfo tests also run one against
// an immutable folder.)
TEST(CheckLogPlace, TellsWhetherTheFirstLineCanMakeTheFolderAndFile) {
  const std::string maker = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
  const std::string folder = maker + "\\gpu_bug";
  const std::string file = folder + "\\gpu-.txt";
  const PlaceCase cases[] = {
      {"no maker folder", {}, {}, {}, "the maker folder "},
      {"maker folder only", {maker}, {}, {}, nullptr},
      {"maker folder unwritable", {maker}, {}, {maker}, "the log folder cannot be made in "},
      {"log folder unwritable", {maker, folder}, {}, {folder}, "the log file cannot be made in "},
      {"log folder unwritable, file there", {maker, folder}, {file}, {folder}, nullptr},
      {"file unwritable", {maker, folder}, {file}, {file}, "cannot be written"},
      {"all there", {maker, folder}, {file}, {}, nullptr},
  };
  for (const PlaceCase& c : cases) {
    fake::ScopedFakePlatform platform;
    platform.state().failureText = "Access is denied.";
    for (const std::string& f : c.folders) platform.state().directories.insert(f);
    for (const std::string& f : c.files) platform.state().files[f] = "line\r\n";
    for (const std::string& f : c.unwritable) platform.state().unwritable.insert(f);
    const LogPlace place = CheckLogPlace(maker, folder, file);
    EXPECT_EQ(place.writable, c.problem == nullptr) << c.name;
    if (c.problem == nullptr) continue;
    EXPECT_NE(place.problem.find(c.problem), std::string::npos) << c.name << ": " << place.problem;
    EXPECT_EQ(place.why, c.unwritable.empty() ? "" : "Access is denied.") << c.name;
    EXPECT_EQ(platform.state().directories.size(), c.folders.size() + 1) << c.name << ": made one";
    EXPECT_EQ(platform.state().files.size(), c.files.size()) << c.name << ": made one";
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

TEST(LogFileIndex, ReadsTheIndexOfLogFileNamesOnly) {
  std::string index;
  ASSERT_TRUE(LogFileIndex("gpu-7.txt", &index));
  EXPECT_EQ(index, "7");
  ASSERT_TRUE(LogFileIndex("gpu-.txt", &index));
  EXPECT_EQ(index, "");
  EXPECT_FALSE(LogFileIndex("gpu-7.txt.lock", &index));
  EXPECT_FALSE(LogFileIndex("gpu.txt", &index));
  EXPECT_FALSE(LogFileIndex("debug.txt", &index));
}

TEST(UtcText, GivesTheCivilDate) {
  EXPECT_EQ(UtcText(0), "1970-01-01 00:00:00 UTC");
  EXPECT_EQ(UtcText(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(UtcText(1798000000), "2026-12-23 04:26:40 UTC");
  EXPECT_EQ(UtcText(-1), "1969-12-31 23:59:59 UTC");
}

// Follows the fake's file while a script changes it between polls.
class FollowTest : public testing::Test {
 protected:
  const std::string path_ = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2\\gpu_bug\\gpu-.txt";

  void SetUp() override {
    g_growing = nullptr;
    g_arrivesDuringRead.clear();
    g_reads = 0;
  }
  void TearDown() override { g_growing = nullptr; }

  Lines Follow(size_t initialLines, const std::vector<std::function<void(std::string&)>>& steps) {
    Lines emitted;
    size_t step = 0;
    FollowLogFile(
        path_, initialLines, [&](const std::string& line) { emitted.push_back(line); },
        [&](const std::string& notice) { notices_.push_back(notice); },
        [&] {
          if (step == steps.size()) return false;
          steps[step++](platform_.state().files[path_]);
          return true;
        },
        std::chrono::milliseconds(0));
    return emitted;
  }

  // The file replaced under its name by another one.
  void Replace(std::string& file, const std::string& content) {
    ++platform_.state().fileIds[path_];
    file = content;
  }

  bool Noticed(const char* what) const {
    for (const std::string& notice : notices_)
      if (notice.find(what) != std::string::npos) return true;
    return false;
  }

  fake::ScopedFakePlatform platform_;
  Lines notices_;
};

TEST_F(FollowTest, PrintsTheEndThenEachLineOnceItIsWhole) {
  platform_.state().files[path_] = "old 1\r\nold 2\r\nold 3\r\n";
  const Lines emitted = Follow(2, {
                                      [](std::string& f) { f += "unknown  new 1\r\n"; },
                                      [](std::string& f) { f += "unknown  half"; },
                                      [](std::string& f) { f += " and the rest\r\n"; },
                                      [](std::string&) {},
                                      [](std::string& f) { f += "lf\ncr cr lf\r\r\n"; },
                                  });
  // The file's bytes, whatever the line ends.
  EXPECT_EQ(emitted, (Lines{"old 2\r\n", "old 3\r\n", "unknown  new 1\r\n",
                            "unknown  half and the rest\r\n", "lf\n", "cr cr lf\r\r\n"}));
  EXPECT_TRUE(notices_.empty());
}

// An unended last line at the start is not printed until its end arrives.
TEST_F(FollowTest, KeepsAnUnendedLastLineUntilItsEndArrives) {
  platform_.state().files[path_] = "old 1\r\ntag  hal";
  const Lines emitted = Follow(5, {
                                      [](std::string&) {},
                                      [](std::string& f) { f += "f and mo"; },
                                      [](std::string& f) { f += "re\r\nnext\r\n"; },
                                  });
  EXPECT_EQ(emitted, (Lines{"old 1\r\n", "tag  half and more\r\n", "next\r\n"}));
}

// A line longer than any the library writes goes on in pieces as it comes,
// its bytes unchanged, rather than being held until its end.
TEST_F(FollowTest, PassesOnALineLongerThanTheLibraryWritesInPieces) {
  const size_t cap = static_cast<size_t>(kMaxLineBytes);
  platform_.state().files[path_] = "old\r\n";
  const Lines emitted = Follow(1, {
                                      [cap](std::string& f) { f += std::string(cap + 10, 'x'); },
                                      [cap](std::string& f) { f += std::string(cap, 'y'); },
                                      [](std::string& f) { f += "end\r\n"; },
                                  });
  EXPECT_EQ(emitted, (Lines{"old\r\n", std::string(cap, 'x'),
                            std::string(10, 'x') + std::string(cap - 10, 'y'),
                            std::string(10, 'y') + "end\r\n"}));
}

// Lines that arrive while the start or a poll is being read are counted
// where they were read, so none comes out twice or out of order.
TEST_F(FollowTest, ThePositionIsWhatWasRead) {
  platform_.state().files[path_] = "one\r\ntwo\r\n";
  fake::ScopedCallHook hook(OnRead);
  g_growing = &platform_.state().files[path_];
  g_arrivesDuringRead = "three\r\n";  // during the first read, after the size was taken
  const Lines emitted = Follow(10, {
                                       [](std::string&) {},
                                       [](std::string&) { g_arrivesDuringRead = "five\r\n"; },
                                       [](std::string& f) { f += "six\r\n"; },
                                       [](std::string&) {},
                                   });
  EXPECT_EQ(emitted, (Lines{"one\r\n", "two\r\n", "three\r\n", "five\r\n", "six\r\n"}));
}

// Replaced by a file at least as long as the old position: found by the
// file's identity, followed from its start.
TEST_F(FollowTest, FindsAReplacementByItsIdentityNotItsSize) {
  platform_.state().files[path_] = "a  1\r\nb  2\r\n";
  const Lines emitted =
      Follow(10, {
                     [this](std::string& f) { Replace(f, "new  1\r\nnew  2\r\nnew  3\r\n"); },
                     [this](std::string& f) { Replace(f, "same  1\r\nsame  2\r\nsame  3\r\n"); },
                     [](std::string& f) { f += "same  4\r\n"; },
                 });
  EXPECT_EQ(emitted, (Lines{"a  1\r\n", "b  2\r\n", "new  1\r\n", "new  2\r\n", "new  3\r\n",
                            "same  1\r\n", "same  2\r\n", "same  3\r\n", "same  4\r\n"}));
  EXPECT_TRUE(Noticed("replaced by a new file"));
}

TEST_F(FollowTest, StartsOverWhenTheFileIsEmptiedAndWaitsForAMissingOne) {
  const Lines emitted = Follow(10, {
                                       [](std::string& f) { f = std::string(50, 'x') + "\r\n"; },
                                       [](std::string& f) { f = "fresh\r\n"; },
                                   });
  EXPECT_EQ(emitted, (Lines{std::string(50, 'x') + "\r\n", "fresh\r\n"}));
  ASSERT_EQ(notices_.size(), 3u);
  EXPECT_NE(notices_[0].find("waiting for"), std::string::npos);
  EXPECT_NE(notices_[2].find("emptied"), std::string::npos);
}

struct StartOverCase {
  const char* name;
  std::vector<std::function<void(std::string&)>> steps;  // from "old  1\r\nold  hal"
  Lines lines;                                           // emitted after "old  1\r\n"
  const char* notice;
};

// A file that is gone, another one, or the same one emptied or written over
// from its start (even when it has grown past the old position by the next
// poll) is followed from its start, and the old file's unended last line is
// dropped rather than joined to the new one's first.
TEST_F(FollowTest, StartsOverAloneOnANewFileOrNewContent) {
  const auto remove = [this](std::string&) { platform_.state().files.erase(path_); };
  const StartOverCase cases[] = {
      {"replaced",
       {[this](std::string& f) { Replace(f, "new  1\r\nnew  2\r\n"); }},
       {"new  1\r\n", "new  2\r\n"},
       "replaced by a new file"},
      {"removed and made again",
       {remove, [](std::string& f) { f = "new  1\r\n"; }},
       {"new  1\r\n"},
       "was removed"},
      {"emptied", {[](std::string& f) { f = "new\r\n"; }}, {"new\r\n"}, "emptied"},
      {"emptied and grown past the old position",
       {[](std::string& f) { f = "new  1\r\nnew  2\r\nnew  3\r\n"; }},
       {"new  1\r\n", "new  2\r\n", "new  3\r\n"},
       "emptied"},
      {"written over from its start to the same size",
       {[](std::string& f) { f.replace(0, f.size(), "new  1\r\nnew  2\r\n"); }},
       {"new  1\r\n", "new  2\r\n"},
       "written over"},
  };
  for (const StartOverCase& c : cases) {
    notices_.clear();
    platform_.state().files[path_] = "old  1\r\nold  hal";
    Lines expected = {"old  1\r\n"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Follow(5, c.steps), expected) << c.name;
    EXPECT_TRUE(Noticed(c.notice)) << c.name;
  }
}

// A large log is followed from near its end: its start is never read.
TEST_F(FollowTest, StartsNearTheEndOfALargeFile) {
  std::string& file = platform_.state().files[path_];
  for (int line = 0; file.size() < 32 * 1024 * 1024; ++line)
    file += "render  frame " + std::to_string(line) + "\r\n";
  file += "render  the last\r\n";
  fake::ScopedCallHook hook(OnRead);
  const Lines emitted = Follow(1, {[](std::string& f) { f += "next\r\n"; }});
  EXPECT_EQ(emitted, (Lines{"render  the last\r\n", "next\r\n"}));
  EXPECT_LE(g_reads, 4) << "reads of a 32 MiB file whose last line was asked for";
}

}  // namespace
}  // namespace zn::zninfo
