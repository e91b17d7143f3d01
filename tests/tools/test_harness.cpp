// test_harness.cpp - the tests' own homes: each test starts from an
// app-data folder of its own, which zninfo sees, and leaves nothing behind,
// not even the read-only files it made.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

using lf_output::Zninfo;
using lf_output::ZninfoResult;

void MakeReadOnly(const std::filesystem::path& path) {
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
#else
  ASSERT_EQ(chmod(path.c_str(), std::filesystem::is_directory(path) ? 0555 : 0444), 0) << path;
#endif
}

TEST(TestHome, EachTestHasItsOwnFolderAndLeavesNothingReadOnlyBehind) {
  std::filesystem::path first;
  {
    TestHome home;
    first = home.appData();
    EXPECT_TRUE(std::filesystem::is_empty(first));
    home.WriteSettings("gpu.info\n");
    std::filesystem::create_directories(home.logFolder());
    WriteFileBytes(home.logFolder() / "gpu-.txt", "render  a line\r\n");
    MakeReadOnly(home.logFolder() / "gpu-.txt");
    MakeReadOnly(home.logFolder());
    MakeReadOnly(home.makerFolder() / "debug.txt");
    // What zninfo reads is this test's own folder.
    const ZninfoResult run = Zninfo(home, {"--json", "status"});
    EXPECT_NE(run.output.find(first.filename().string()), std::string::npos) << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(first)) << first;
  TestHome next;
  EXPECT_NE(next.appData(), first);
  EXPECT_TRUE(std::filesystem::is_empty(next.appData()));
  const ZninfoResult run = Zninfo(next, {"--json", "status"});
  EXPECT_NE(run.output.find(next.appData().filename().string()), std::string::npos) << run.output;
}

}  // namespace
}  // namespace zn::test
