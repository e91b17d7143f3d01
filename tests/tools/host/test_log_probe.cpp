// test_log_probe.cpp - zninfo's "held by another process?" probe, run as
// often as it can while the library starts in processes of its own: no start
// may lose its log to it, and a file that a process holds is still found.

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "child_process.h"
#include "harness.h"
#include "platform/platform.h"
#include "tools/host/file_users.h"
#include "zninfo/host/host.h"

namespace zn::test {
namespace {

using zninfo::LogFileAccess;
using zninfo::ProbeLogFile;

// Each start of the library opens the log file once; a probe that opened it
// as the library does would make some of those opens fail, and those starts
// would log nothing for their whole life.
TEST(LogProbe, NoLibraryStartLosesItsLogWhileZninfoProbes) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::filesystem::path log = home.logFolder() / "gpu-race.txt";
  WriteFileBytes(log, "");

  std::atomic<bool> stop{false};
  std::atomic<int> probes{0};
  std::atomic<bool> proberFailed{false};
  // Two probers, so that a probe is under way for most of each start. A
  // probe that throws stops its thread and fails the test, never the program.
  const auto probe = [&] {
    std::string why;
    try {
      while (!stop.load()) {
        ProbeLogFile(log.string(), &why);
        ++probes;
      }
    } catch (const std::exception&) {
      proberFailed = true;
    }
  };
  constexpr int kStarts = 80;
  int lost = 0;
  {
    // Joined however the loop ends, so that a start that cannot be made is
    // reported as a failure with its reason rather than ending the program.
    struct Probers {
      std::atomic<bool>* stop;
      std::thread first, second;
      ~Probers() {
        *stop = true;
        first.join();
        second.join();
      }
    } probers{&stop, std::thread(probe), std::thread(probe)};
    try {
      for (int start = 0; start < kStarts; ++start) {
        const std::string line = "start  " + std::to_string(start);
        const ProbeResult run = home.RunProbe(
            {"log-write", "-", "0", "0", "start", std::to_string(start)}, {{"zn_index", "race"}});
        if (run.exitCode != 0 || ReadFileBytes(log).find(line + "\r\n") == std::string::npos)
          ++lost;
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << "a start could not be made or read: " << e.what();
    }
  }
  EXPECT_EQ(lost, 0) << lost << " of " << kStarts << " starts lost their log while zninfo probed "
                     << probes.load() << " times";
  EXPECT_GT(probes.load(), kStarts);
  EXPECT_FALSE(proberFailed.load()) << "a probe threw";
}

TEST(LogProbe, FindsTheProcessThatHoldsTheFile) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::filesystem::path log = home.logFolder() / "gpu-held.txt";
  WriteFileBytes(log, "earlier\r\n");
  std::string why;
  EXPECT_EQ(ProbeLogFile(log.string(), &why),
            SystemListsFileUsers() ? LogFileAccess::kFree : LogFileAccess::kUnknown)
      << why;

  // A process of the library that logs, then waits for a line.
  Environment environment = {{"zn_index", "held"}};
  AddAppDataToEnvironment(home.appData(), &environment);
  RunningProcess holder(ProbePath(), {"log-hold", "-", "0", "0", "held", "line"}, environment);
  ASSERT_EQ(holder.ReadLine(), "ready=1");
  why.clear();
  const LogFileAccess access = ProbeLogFile(log.string(), &why);
  holder.WriteLine("go");
  std::string rest;
  EXPECT_EQ(holder.Wait(&rest), 0) << rest;
#if defined(_WIN32)
  const bool named = SystemListsFileUsers();  // Windows names it, but cannot tell how it opened it
#else
  const bool named = false;
#endif
  if (named) {
    EXPECT_EQ(access, LogFileAccess::kUnknown) << why;
    EXPECT_EQ(why.rfind("open in: zn_probe.exe (", 0), 0u) << why;
  } else if (SystemListsFileUsers()) {
    EXPECT_EQ(access, LogFileAccess::kHeld) << why;
  } else {
    EXPECT_EQ(access, LogFileAccess::kUnknown);
    EXPECT_NE(why.find("does not say which processes"), std::string::npos) << why;
  }
  EXPECT_EQ(ReadFileBytes(log), "earlier\r\nheld  line\r\nheld  line\r\n");
}

}  // namespace
}  // namespace zn::test
