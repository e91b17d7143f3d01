// test_log_files.cpp - the log tail, log line tags, times, and following a
// log file as it grows, is emptied and comes back (over the fake platform).

#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include <chrono>

#include "platform/fake/fake_platform.h"
#include "zninfo/log_files.h"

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
                                  });
  EXPECT_EQ(emitted, (Lines{"old 2", "old 3", "unknown  new 1", "unknown  half and the rest"}));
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
  EXPECT_EQ(emitted, (Lines{"old 1", "tag  half and more", "next"}));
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
  EXPECT_EQ(emitted, (Lines{"one", "two", "three", "five", "six"}));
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
  EXPECT_EQ(emitted, (Lines{"a  1", "b  2", "new  1", "new  2", "new  3", "same  1", "same  2",
                            "same  3", "same  4"}));
  EXPECT_TRUE(Noticed("replaced by a new file"));
}

TEST_F(FollowTest, StartsOverWhenTheFileIsEmptiedAndWaitsForAMissingOne) {
  const Lines emitted = Follow(10, {
                                       [](std::string& f) { f = std::string(50, 'x') + "\r\n"; },
                                       [](std::string& f) { f = "fresh\r\n"; },
                                   });
  EXPECT_EQ(emitted, (Lines{std::string(50, 'x'), "fresh"}));
  ASSERT_EQ(notices_.size(), 3u);
  EXPECT_NE(notices_[0].find("waiting for"), std::string::npos);
  EXPECT_NE(notices_[2].find("emptied"), std::string::npos);
}

// A large log is followed from near its end: its start is never read.
TEST_F(FollowTest, StartsNearTheEndOfALargeFile) {
  std::string& file = platform_.state().files[path_];
  for (int line = 0; file.size() < 32 * 1024 * 1024; ++line)
    file += "render  frame " + std::to_string(line) + "\r\n";
  file += "render  the last\r\n";
  fake::ScopedCallHook hook(OnRead);
  const Lines emitted = Follow(1, {[](std::string& f) { f += "next\r\n"; }});
  EXPECT_EQ(emitted, (Lines{"render  the last", "next"}));
  EXPECT_LE(g_reads, 4) << "reads of a 32 MiB file whose last line was asked for";
}

}  // namespace
}  // namespace zn::zninfo
