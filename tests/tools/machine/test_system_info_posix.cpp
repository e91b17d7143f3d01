// test_system_info_posix.cpp - the Linux system a report comes from: the
// distribution's name from an os-release of the test's own (through the
// host layer's call table), and the one line that names the system.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/system_info.h"

namespace zn::zninfo {
namespace {

// Points the host layer's os-release path at a file in a fresh temporary folder, so that
// GatherSystemFacts takes the distribution from texts the test writes, while the kernel still
// comes from the running system's uname. SetUp must have made the folder and set the path before
// facts are gathered. SystemSummary needs neither, as it is given facts filled in by hand.
class SystemInfoPosix : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the six X in place, so it needs this string of
    // our own to write to.
    std::string pattern = (std::filesystem::temp_directory_path() / "zn-os-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    osRelease_ = (folder_ / "os-release").string();
    Posix().osRelease = osRelease_.c_str();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  ScopedPosixCalls calls_;
  std::filesystem::path folder_;
  std::string osRelease_;
};

TEST_F(SystemInfoPosix, TheDistributionIsOsReleasesPrettyName) {
  struct Case {
    const char* text;
    const char* distribution;
  };
  // Quotes go only as a pair: a lone one at the start stays, even where it is the whole value.
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME=Alpine Linux v3.19\n", "Alpine Linux v3.19"},  // without quotes
      {"PRETTY_NAME=\"Arch Linux\n", "\"Arch Linux"},              // a quote not closed
      {"PRETTY_NAME=\"\n", "\""},
      {"PRETTY_NAME=\"\"\n", ""},
      {"NAME=NixOS\nID=nixos\n", ""},  // no pretty name
  };
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  const std::string kernel =
      std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The unnamed stream closes at the end of this statement, so the text is on disk before it is
    // read.
    std::ofstream(osRelease_) << c.text;
    const SystemFacts facts = GatherSystemFacts();
    EXPECT_EQ(facts.family, "Linux");
    EXPECT_EQ(facts.kernel, kernel);
    EXPECT_EQ(facts.distribution, c.distribution);
  }
  // A missing file gives the same empty name as a file without a PRETTY_NAME.
  std::filesystem::remove(osRelease_);
  EXPECT_EQ(GatherSystemFacts().distribution, "");
}

TEST(SystemSummary, NamesTheDistributionBeforeTheKernelAndTheWineHostWhenKnown) {
  SystemFacts debian;
  debian.family = "Linux";
  debian.kernel = "Linux 6.1.0-28-amd64 #1 SMP x86_64";
  EXPECT_EQ(SystemSummary(debian), "Linux 6.1.0-28-amd64 #1 SMP x86_64");
  debian.distribution = "Debian GNU/Linux 12 (bookworm)";
  EXPECT_EQ(SystemSummary(debian),
            "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-28-amd64 #1 SMP x86_64");

  SystemFacts wine;
  wine.family = "Windows";
  wine.wineVersion = "9.0";
  EXPECT_EQ(SystemSummary(wine), "Windows (version unknown) under Wine 9.0");
}

}  // namespace
}  // namespace zn::zninfo
