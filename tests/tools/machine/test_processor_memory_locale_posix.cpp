// test_processor_memory_locale_posix.cpp - the processors, the memory and
// the language settings on Linux, with /proc/meminfo and sysconf swapped
// (through the host layer's call table): each missing figure says why.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

// The locale as setlocale(LC_ALL, "") takes it: the first variable set and
// not empty, else "C".
TEST_F(DetailsPosix, TheLocaleIsTheFirstVariableSetElseC) {
  Write("");
  const char* const names[] = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG", "LANGUAGE"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = getenv(name);
    saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    unsetenv(name);
  }
  ProcessorMemoryLocale d = SystemDetails();
  EXPECT_EQ(d.locale, "C");
  EXPECT_EQ(d.uiLanguage, "C");

  setenv("LC_ALL", "", 1);  // set but empty: as if not set
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  d = SystemDetails();
  EXPECT_EQ(d.locale, "de_DE.UTF-8");
  EXPECT_EQ(d.uiLanguage, "fr_FR.UTF-8");

  for (const auto& [name, value] : saved) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

}  // namespace
}  // namespace zn::zninfo
