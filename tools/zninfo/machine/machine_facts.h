// machine_facts.h - the machine a report comes from, beyond what the library
// itself knows: its graphics adapters and displays, the processor, memory and
// language settings, the library's own file, and the names that --redact
// takes out.
//
// Every fact is asked of the system in its own way (DXGI, the display
// settings and the registry on Windows; /sys/class/drm and the X display on
// Linux) through one MachineQuery; the build picks the backend, a file per
// fact and platform (adapters_win32.cpp beside adapters_posix.cpp, displays_*,
// processor_memory_locale_*, library_file_*, identity_*, put together by
// machine_facts_win32.cpp and machine_facts_posix.cpp), and the tests bring a
// fake one. A query that fails gives its reason in the fact's `why` and never
// stops the report.

#ifndef ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_H
#define ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace zn::zninfo {

struct AdapterFacts {
  std::string name;  // Windows: DXGI's description; Linux: "card0"
  bool idsKnown = false;
  uint32_t vendorId = 0, deviceId = 0;
  uint32_t subsystemId = 0;  // Windows: DXGI's SubSysId; Linux: subsystem device << 16 | vendor
  uint32_t revision = 0;
  std::string idsWhy;
  bool memoryKnown = false;
  uint64_t dedicatedVideoMemory = 0, dedicatedSystemMemory = 0, sharedSystemMemory = 0;
  bool software = false;      // DXGI_ADAPTER_FLAG_SOFTWARE
  std::string driverVersion;  // "31.0.15.3623"
  std::string driverDate;     // "2023-06-16", as the driver's package dates it
  std::string driverSource;   // where the two came from
  std::string driverWhy;      // why there is no driver version
  std::string kernelDriver;   // Linux: "amdgpu", "i915"
  std::string busId;          // Linux: "0000:01:00.0"
};

struct AdapterList {
  bool listed = false;
  std::string source;  // "DXGI", "/sys/class/drm"
  std::string why;     // why there is no list
  // Who made the list up where it is no fact of the machine: under Wine,
  // Wine's own DXGI answers with an adapter of its choosing. Empty: the system's.
  std::string standIn;
  std::vector<AdapterFacts> adapters;
};

struct DisplayFacts {
  std::string name;     // "\\.\DISPLAY1"; X: ":0 screen 0"
  std::string adapter;  // the adapter that drives it
  std::string monitor;  // the monitor's own name, when the system has one
  bool primary = false;
  bool modeKnown = false;
  uint32_t width = 0, height = 0, refreshHz = 0, bitsPerPixel = 0;
  int32_t x = 0, y = 0;
  std::string modeWhy;  // why there is no mode, or no refresh rate
  bool dpiKnown = false;
  uint32_t dpi = 0;  // 96 is a scale of 100 %
  std::string dpiSource;
  std::string dpiWhy;
};

struct DisplayList {
  bool listed = false;
  std::string source;
  std::string why;
  std::string standIn;  // as AdapterList's: Wine lists a display of its own
  std::vector<DisplayFacts> displays;
};

struct ProcessorMemoryLocale {
  std::string cpuBrand;  // cpuid's brand string
  std::string cpuWhy;
  uint32_t logicalProcessors = 0;  // 0: unknown
  bool memoryKnown = false;
  uint64_t totalMemory = 0, availableMemory = 0;
  std::string memoryWhy;
  bool codePagesKnown = false;
  uint32_t ansiCodePage = 0, oemCodePage = 0;
  std::string codePagesWhy;  // Linux has none: what it uses instead
  std::string locale;        // "de-DE"; Linux: "de_DE.UTF-8"
  std::string uiLanguage;    // "en-US"
  std::string localeWhy;
};

struct LibraryFileFacts {
  std::string path;
  bool fileKnown = false;
  uint64_t size = 0;
  int64_t lastWrite = 0;  // seconds since 1970-01-01 UTC
  std::string fileWhy;
  std::string fileVersion;     // "1.0.0.0"
  std::string productVersion;  // "1.0.0"
  std::string versionSource;   // "version resource", "file name"
  std::string versionWhy;
  std::string flavour;  // the loader's word for it: "windows-msvc", "windows", "linux"
  // What its symbols are found by (host.h's LibraryBuildIdentity): the PDB's
  // GUID and age, or the ELF build ID; "none" when it carries none.
  std::string buildIdentity;
};

// The names that would tell who sent a report.
struct Identity {
  std::string userName;
  std::string machineName;
  std::string profileFolder;  // "C:\Users\ana", "/home/ana"
  // The same names as the system also writes them, where it has them: the
  // DNS host name and the fully qualified one beside the NetBIOS name, the
  // profile's short (8.3) path "C:\Users\INGRID~1", and the bytes of the
  // user's name and the profile in the ANSI and OEM code pages.
  std::vector<std::string> machineNames;
  std::string profileShortPath;
  std::vector<std::string> userNameBytes, profileFolderBytes;
};

class MachineQuery {
 public:
  virtual ~MachineQuery() = default;
  virtual AdapterList Adapters() const = 0;
  virtual DisplayList Displays() const = 0;
  virtual ProcessorMemoryLocale Details() const = 0;
  virtual LibraryFileFacts LibraryFile(const std::string& path) const = 0;
  virtual Identity Who() const = 0;
};

// This system's (machine_facts_win32.cpp, machine_facts_posix.cpp).
const MachineQuery& SystemMachineQuery();

// The processor's brand string from cpuid; false, with the reason, where it
// has none (cpu_brand.cpp).
bool CpuBrand(std::string* brand, std::string* why);
// The brand string from what cpuid answers: the highest extended leaf (leaf
// 0x80000000's eax) and the 48 bytes of leaves 0x80000002 to 0x80000004.
bool BrandFromCpuid(unsigned highestLeaf, const char* leaves, std::string* brand, std::string* why);

// Linux: the DRM cards below `drmFolder` (/sys/class/drm), for the tests to
// point at a tree of their own (adapters_posix.cpp).
AdapterList DrmAdapters(const std::string& drmFolder);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_H
