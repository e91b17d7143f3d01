// test_unload.cpp - unloading the real library at run time.

#include <gtest/gtest.h>

#include "child_process.h"
#include "harness.h"

namespace zn::test {
namespace {

TEST(Unload, DestroysTheGlobalRecordAndLeavesLogFileAndScratchBlock) {
  TestHome home;
  std::filesystem::create_directories(home.makerFolder());
#if defined(_WIN32)
  const std::string library = (TestProgramPath("zn_probe").parent_path() / "znutils.dll").string();
#else
  const std::string library =
      (TestProgramPath("zn_probe").parent_path() / "libznutils.so").string();
#endif
  const std::filesystem::path log = home.logFolder() / "gpu-.txt";
  const ProbeResult result = home.RunProgram("zn_loader", {library, log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("unloaded"), "1");
  EXPECT_EQ(result.Value("logStillHeld"), "1");
  EXPECT_EQ(result.Value("scratchKept"), "1");
#if defined(_WIN32)
  // The client's list nodes went back to the heap they came from.
  EXPECT_EQ(result.Value("listsAllocated"), "1");
  EXPECT_EQ(result.Value("listsFreed"), "1");
#endif
  EXPECT_EQ(ReadFileBytes(log), "loader  before unload\r\n");
}

}  // namespace
}  // namespace zn::test
