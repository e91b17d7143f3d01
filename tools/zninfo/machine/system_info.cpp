// system_info.cpp - the system a report comes from, in the words people use for it.

#include "zninfo/machine/system_info.h"

namespace zn::zninfo {

// Turns version numbers into a release name, and gathered system facts into one line. The table is
// scanned from the top and the first row with the same major and minor and a build not above the
// given one wins, so rows of one version must stay in falling build order. Workstation build
// 10.0.19045 passes over 26100, 22000 and 20348 and stops at 17763, "Windows 10". A version
// without a row, such as 6.4, becomes "Windows NT 6.4".
std::string WindowsCommonName(uint32_t major, uint32_t minor, uint32_t build, bool server) {
  struct Release {
    uint32_t major, minor, fromBuild;
    const char* workstation;
    const char* server;
  };
  // Newest first within a version: the first whose build is reached names it.
  static const Release kReleases[] = {
      {10, 0, 26100, "Windows 11", "Windows Server 2025"},
      {10, 0, 22000, "Windows 11", "Windows Server 2022"},
      {10, 0, 20348, "Windows 10", "Windows Server 2022"},
      {10, 0, 17763, "Windows 10", "Windows Server 2019"},
      {10, 0, 14393, "Windows 10", "Windows Server 2016"},
      {10, 0, 0, "Windows 10", "Windows Server 2016"},
      {6, 3, 0, "Windows 8.1", "Windows Server 2012 R2"},
      {6, 2, 0, "Windows 8", "Windows Server 2012"},
      {6, 1, 0, "Windows 7", "Windows Server 2008 R2"},
      {6, 0, 0, "Windows Vista", "Windows Server 2008"},
      {5, 2, 0, "Windows XP Professional x64", "Windows Server 2003"},
      {5, 1, 0, "Windows XP", "Windows XP"},
      {5, 0, 0, "Windows 2000", "Windows 2000 Server"},
  };
  for (const Release& release : kReleases)
    if (release.major == major && release.minor == minor && build >= release.fromBuild)
      return server ? release.server : release.workstation;
  return "Windows NT " + std::to_string(major) + "." + std::to_string(minor);
}

// Uses commonName as it stands in the facts and does not look it up, so it must be filled in
// before.
std::string SystemSummary(const SystemFacts& facts) {
  if (facts.family != "Windows")
    return facts.distribution.empty() ? facts.kernel : facts.distribution + ", " + facts.kernel;
  std::string text = facts.versionKnown
                         ? facts.commonName + " (" + std::to_string(facts.major) + "." +
                               std::to_string(facts.minor) + "." + std::to_string(facts.build) + ")"
                         : std::string("Windows (version unknown)");
  // The host is named only together with a Wine version.
  if (!facts.wineVersion.empty()) {
    text += " under Wine " + facts.wineVersion;
    if (!facts.wineHost.empty()) text += " on " + facts.wineHost;
  }
  return text;
}

}  // namespace zn::zninfo
