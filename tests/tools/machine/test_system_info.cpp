// test_system_info.cpp - the names of Windows releases, and the system's
// summary under Wine.

#include <gtest/gtest.h>

#include "zninfo/machine/system_info.h"

namespace zn::zninfo {
namespace {

// Checks WindowsCommonName against a table of versions, where equal version numbers are told apart
// by build (10.0 is Windows 10 at 19045 but 11 at 22000) or by the server flag (6.1.7601), and an
// unlisted version falls back to its number. It then checks the one-line summary of a system under
// Wine.
struct ReleaseCase {
  uint32_t major, minor, build;
  bool server;
  const char* name;
};

TEST(WindowsCommonName, NamesReleasesByKernelVersionAndBuild) {
  const ReleaseCase cases[] = {
      {10, 0, 19045, false, "Windows 10"},
      {10, 0, 22000, false, "Windows 11"},
      {10, 0, 26100, false, "Windows 11"},
      {10, 0, 17763, true, "Windows Server 2019"},
      {10, 0, 20348, true, "Windows Server 2022"},
      {6, 3, 9600, false, "Windows 8.1"},
      {6, 1, 7601, false, "Windows 7"},
      {6, 1, 7601, true, "Windows Server 2008 R2"},
      {5, 1, 2600, false, "Windows XP"},
      {11, 0, 1, false, "Windows NT 11.0"},
  };
  for (const ReleaseCase& c : cases)
    EXPECT_EQ(WindowsCommonName(c.major, c.minor, c.build, c.server), c.name)
        << c.major << "." << c.minor << "." << c.build;
  SystemFacts wine;
  wine.family = "Windows";
  wine.versionKnown = true;
  // The minor version is not set here; its default must print as the 0 in 10.0.19045.
  wine.major = 10, wine.build = 19045, wine.commonName = "Windows 10";
  wine.wineVersion = "8.0";
  wine.wineHost = "Linux 6.1.0";
  EXPECT_EQ(SystemSummary(wine), "Windows 10 (10.0.19045) under Wine 8.0 on Linux 6.1.0");
}

}  // namespace
}  // namespace zn::zninfo
