// test_processor_memory_locale_posix.cpp - the processors, the memory and
// the language settings on Linux, with /proc/meminfo and sysconf swapped
// (through the host layer's call table): each missing figure says why.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {
namespace {

class DetailsPosix : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zn-mem-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    meminfo_ = (folder_ / "meminfo").string();
    Posix().meminfo = meminfo_.c_str();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void Write(const std::string& text) { std::ofstream(meminfo_) << text; }

  ScopedPosixCalls calls_;
  std::filesystem::path folder_;
  std::string meminfo_;
};

TEST_F(DetailsPosix, TheMemoryFromTheKernelsFiguresOrWhyNot) {
  Write("MemTotal:       16314368 kB\nMemFree:         1000 kB\nMemAvailable:   8157184 kB\n");
  ProcessorMemoryLocale d = SystemDetails();
  EXPECT_TRUE(d.memoryKnown);
  EXPECT_EQ(d.totalMemory, 16314368ull * 1024);
  EXPECT_EQ(d.availableMemory, 8157184ull * 1024);

  Write("MemTotal:       16314368 kB\nMemFree:         1000 kB\n");  // a kernel before 3.14
  d = SystemDetails();
  EXPECT_FALSE(d.memoryKnown);
  EXPECT_EQ(d.memoryWhy, meminfo_ + " gives no MemTotal and MemAvailable");

  std::filesystem::remove(meminfo_);
  d = SystemDetails();
  EXPECT_FALSE(d.memoryKnown);
  EXPECT_EQ(d.memoryWhy, meminfo_ + " cannot be read");
}

TEST_F(DetailsPosix, ProcessorsTheSystemCannotCountAreNone) {
  Write("");
  Posix().sysconf = [](int) { return 12L; };
  EXPECT_EQ(SystemDetails().logicalProcessors, 12u);
  Posix().sysconf = [](int) { return -1L; };
  EXPECT_EQ(SystemDetails().logicalProcessors, 0u);
}

}  // namespace
}  // namespace zn::zninfo
