// test_log_follow.cpp - following a log file as it grows, is emptied, is
// replaced and comes back (over the fake platform).

#include <gtest/gtest.h>

#include <stddef.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "tools/logs/read_hook.h"
#include "zninfo/logs/log_follow.h"
#include "zninfo/logs/log_tail.h"

namespace zn::zninfo {
namespace {

using Lines = std::vector<std::string>;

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

// The growth test's hook: the followed file grows by a piece at each read,
// and the most bytes that had arrived but were not yet passed on is kept.
std::string* g_grownFile = nullptr;
int g_growthsLeft = 0;
size_t g_arrived = 0;
size_t g_passedOn = 0;
size_t g_mostHeld = 0;

void GrowOnRead(fake::HookedCall call) {
  if (call != fake::HookedCall::kReadSome || g_grownFile == nullptr) return;
  if (g_arrived - g_passedOn > g_mostHeld) g_mostHeld = g_arrived - g_passedOn;
  if (g_growthsLeft == 0) return;
  --g_growthsLeft;
  std::string piece;
  while (piece.size() < 16 * 1024)
    piece += "render  frame " + std::to_string(g_growthsLeft) + " of a long run\r\n";
  *g_grownFile += piece;
  g_arrived += piece.size();
}

// A file that grows faster than a poll reads it (here 32 MiB while one poll
// runs) is passed on block by block as it is read, never gathered whole, and
// every byte of it goes on in order.
TEST_F(FollowTest, HoldsABlockNotTheGrowth) {
  std::string& file = platform_.state().files[path_];
  file = "first\r\n";
  g_grownFile = nullptr;
  g_growthsLeft = 2048;
  g_arrived = file.size();
  g_passedOn = g_mostHeld = 0;
  std::string passedOn;
  int polls = 0;
  fake::ScopedCallHook hook(GrowOnRead);
  FollowLogFile(
      path_, 10,
      [&](const std::string& line) {
        passedOn += line;
        g_passedOn += line.size();
      },
      [&](const std::string& notice) { notices_.push_back(notice); },
      [&] {
        g_grownFile = &file;
        return polls++ < 2;
      },
      std::chrono::milliseconds(0));
  g_grownFile = nullptr;
  EXPECT_EQ(g_growthsLeft, 0);
  EXPECT_TRUE(passedOn == file) << passedOn.size() << " bytes passed on of " << file.size();
  EXPECT_LE(g_mostHeld, size_t{1024 * 1024}) << "bytes arrived but not yet passed on";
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

// A line piece of exactly the longest line goes on at once, as a longer one's.
TEST_F(FollowTest, PassesOnAPieceOfExactlyTheLongestLine) {
  const size_t cap = static_cast<size_t>(kMaxLineBytes);
  platform_.state().files[path_] = "old\r\n";
  const Lines emitted = Follow(1, {
                                      [cap](std::string& f) { f += std::string(cap, 'x'); },
                                      [](std::string& f) { f += "end\r\n"; },
                                  });
  EXPECT_EQ(emitted, (Lines{"old\r\n", std::string(cap, 'x'), "end\r\n"}));
}

// A start inside a line longer than the library writes says so.
TEST_F(FollowTest, SaysThatTheFirstLineShownIsTheEndOfALongerLine) {
  const size_t cap = static_cast<size_t>(kMaxLineBytes);
  // Longer than the cut by more than the reach back to a word's start.
  platform_.state().files[path_] = "a\r\n" + std::string(cap + 1000, 'y') + "\r\n";
  const Lines emitted = Follow(1, {});
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].size(), cap);
  EXPECT_TRUE(Noticed("the first line shown is the end of a line longer than")) << notices_.size();
}

}  // namespace
}  // namespace zn::zninfo
