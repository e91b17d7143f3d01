// system_info.h - the system a report comes from, in the words people use
// for it: "Windows 10 (22H2)" rather than 6.2, and under Wine the Wine
// version and the host it runs on; on Linux the kernel.

#ifndef ZNUTILS_TOOLS_ZNINFO_MACHINE_SYSTEM_INFO_H
#define ZNUTILS_TOOLS_ZNINFO_MACHINE_SYSTEM_INFO_H

#include <stdint.h>

#include <string>

namespace zn::zninfo {

struct SystemFacts {
  std::string family;  // "Windows" or "Linux"
  // Windows: the kernel's own version (not the one shims tell an old program).
  bool versionKnown = false;
  uint32_t major = 0, minor = 0, build = 0;
  bool server = false;
  std::string commonName;   // "Windows 11"
  std::string wineVersion;  // empty unless under Wine
  std::string wineHost;     // "Linux 6.1.0-28-amd64" under Wine
  // Linux (and the host under Wine): uname.
  std::string kernel;        // "Linux 6.1.0-28-amd64 #1 SMP ... x86_64"
  std::string distribution;  // PRETTY_NAME of /etc/os-release
};

// From the host (system_info_win32.cpp, system_info_posix.cpp).
SystemFacts GatherSystemFacts();

// The name of a Windows release by its kernel version: "Windows 10",
// "Windows 11" (10.0 from build 22000), "Windows Server 2019", ...; "Windows
// NT major.minor" for one it does not know.
std::string WindowsCommonName(uint32_t major, uint32_t minor, uint32_t build, bool server);

// One line: "Windows 11 (10.0.22631) under Wine 8.0 on Linux 6.1.0".
std::string SystemSummary(const SystemFacts& facts);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_MACHINE_SYSTEM_INFO_H
