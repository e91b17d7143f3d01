// test_log_follow_waits.cpp - following a log file that is not there yet:
// one notice while it is waited for, however many polls find nothing, and
// its lines once it comes (over the fake platform).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "zninfo/logs/log_follow.h"

namespace zn::zninfo {
namespace {

using Lines = std::vector<std::string>;

TEST(FollowWaits, AFileNotThereYetIsNoticedOnceAndFollowedWhenItComes) {
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2\\gpu_bug\\gpu-.txt";
  Lines emitted, notices;
  int polls = 0;
  FollowLogFile(
      path, 10, [&](const std::string& line) { emitted.push_back(line); },
      [&](const std::string& notice) { notices.push_back(notice); },
      [&] {
        // Three polls find nothing; then the library's first line comes.
        if (++polls == 4) platform.state().files[path] = "t  first\r\n";
        return polls <= 5;
      },
      std::chrono::milliseconds(0));
  EXPECT_EQ(notices, (Lines{"waiting for " + path + " to appear", path + " appeared"}));
  EXPECT_EQ(emitted, (Lines{"t  first\r\n"}));
}

}  // namespace
}  // namespace zn::zninfo
