// test_threads.cpp - the DLL and the host's threads: the loader stops calling
// the DLL for threads, and threads that use the library leave nothing behind.

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "harness.h"

namespace zn::test {
namespace {

#if defined(_WIN32)
// A module with a TLS directory cannot turn thread notifications off; the
// loader's record of the module says whether the DLL's own call at load took.
TEST(Threads, LoaderNoLongerCallsTheDllForThreads) {
  TestHome home;
  const ProbeResult result = home.RunProbe({"thread-calls"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("threadCallsOff"), "1");
}

// Without thread notifications, whatever the runtimes keep per thread must
// be freed by other means. 10000 host threads each log a line (and, in the
// second case, have an exception thrown and caught inside the library) and
// end; the process's private bytes must not grow with them.
class ThreadChurn : public testing::TestWithParam<const char*> {};

TEST_P(ThreadChurn, EndedThreadsLeaveNoMemoryBehind) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::vector<std::string> args = {"thread-churn", "10000"};
  if (*GetParam()) args.push_back(GetParam());
  const ProbeResult result = home.RunProbe(args);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const long long growth = std::stoll(result.Value("privateBytesGrowth"));
  // A few bytes a thread would be 40 KiB or more; the heaps move in pages.
  EXPECT_LT(growth, 32 * 1024) << result.output;
}

// A thread whose exception state the library keeps outlives the library: the
// unload frees that state, so the thread's end calls nothing unmapped.
TEST(Threads, ThreadThatThrewThroughTheLibraryEndsSafelyAfterUnload) {
  TestHome home;
  const std::string library = (TestProgramPath("zn_probe").parent_path() / "znutils.dll").string();
  const ProbeResult result = home.RunProgram("zn_unload_threads", {library});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("caught"), "1");
  EXPECT_EQ(result.Value("unloaded"), "1");
  EXPECT_EQ(result.Value("stillLoaded"), "0");
  EXPECT_EQ(result.Value("threadEnded"), "1");
}

// A host that took every fiber-local slot: the library keeps the exception
// state of its threads elsewhere, so exceptions through it still work, on
// several threads at once, and their ends after the unload are safe.
TEST(Threads, ExceptionsThroughTheLibraryWorkWithEveryFiberLocalSlotTaken) {
  TestHome home;
  const std::string library = (TestProgramPath("zn_probe").parent_path() / "znutils.dll").string();
  const ProbeResult result =
      home.RunProgram("zn_unload_threads", {library, "--take-every-fls-slot"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_GT(std::stoi(result.Value("slotsTaken")), 0) << result.output;
  EXPECT_EQ(result.Value("caught"), "1");
  EXPECT_EQ(result.Value("unloaded"), "1");
  EXPECT_EQ(result.Value("threadEnded"), "1");
}

INSTANTIATE_TEST_SUITE_P(Uses, ThreadChurn, testing::Values("", "throw"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(*info.param ? "LogAndThrow" : "LogOnly");
                         });
#endif

}  // namespace
}  // namespace zn::test
