// fake_machine.cpp - made-up machines for the tests.

#include "tools/machine/fake_machine.h"

namespace zn::zninfo {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kMiB = uint64_t{1} << 20;

// The ids and the memory count as known, with both sizes in bytes. The driver fields and
// `software` are left for the caller to set.
AdapterFacts Adapter(const char* name, uint32_t vendor, uint32_t device, uint32_t subsystem,
                     uint32_t revision, uint64_t video, uint64_t shared) {
  AdapterFacts a;
  a.name = name;
  a.idsKnown = true;
  a.vendorId = vendor, a.deviceId = device, a.subsystemId = subsystem, a.revision = revision;
  a.memoryKnown = true;
  a.dedicatedVideoMemory = video;
  a.sharedSystemMemory = shared;
  return a;
}

// Gives a display whose mode and density are both known, at 32 bits per pixel. Only the horizontal
// position is set, and `primary` is left to the caller, so that one display of a machine can be
// marked.
DisplayFacts Display(const char* name, const char* adapter, const char* monitor, uint32_t width,
                     uint32_t height, uint32_t hz, uint32_t dpi, int32_t x) {
  DisplayFacts d;
  d.name = name, d.adapter = adapter, d.monitor = monitor;
  d.modeKnown = true;
  d.width = width, d.height = height, d.refreshHz = hz, d.bitsPerPixel = 32, d.x = x;
  d.dpiKnown = true;
  d.dpi = dpi;
  d.dpiSource = "GetDpiForMonitor, per-monitor aware";
  return d;
}

}  // namespace

FakeMachineQuery TwoAdapterMachine() {
  FakeMachineQuery m;
  m.adapters.listed = true;
  m.adapters.source = "DXGI";
  // The subsystem id holds the subsystem's device in its high 16 bits and its vendor in the low
  // ones: 0x0A6717AA is device 0x0A67 of vendor 0x17AA. The shared memory is 8192 - 300 = 7892
  // MiB, so it is no whole number of GiB.
  AdapterFacts nvidia = Adapter("NVIDIA GeForce RTX 3060 Laptop GPU", 0x10DE, 0x2520, 0x0A6717AA,
                                0xA1, 6 * kGiB, 8 * kGiB - 300 * kMiB);
  nvidia.driverVersion = "31.0.15.3623";
  nvidia.driverDate = "2023-06-16";
  nvidia.driverSource = "the display class's registry key 0001";
  AdapterFacts intel = Adapter("Intel(R) UHD Graphics", 0x8086, 0x9A60, 0x0A6717AA, 0x01,
                               128 * kMiB, 8 * kGiB - 300 * kMiB);
  intel.driverVersion = "31.0.101.4502";
  intel.driverSource = "DXGI's user-mode driver version";
  // The software adapter has no dedicated memory and no subsystem. It gets a reason in driverWhy
  // where the other two get a driver version.
  AdapterFacts basic =
      Adapter("Microsoft Basic Render Driver", 0x1414, 0x008C, 0, 0, 0, 8 * kGiB - 300 * kMiB);
  basic.software = true;
  basic.driverWhy = "no display class registry key names the adapter";
  m.adapters.adapters = {nvidia, intel, basic};

  m.displays.listed = true;
  m.displays.source = "EnumDisplayDevices, EnumDisplaySettingsEx";
  DisplayFacts laptop = Display("\\\\.\\DISPLAY1", "Intel(R) UHD Graphics", "Generic PnP Monitor",
                                1920, 1080, 144, 120, 0);
  laptop.primary = true;
  // The second display starts at x = 1920, just where the 1920 pixels of the first one end. Its
  // 144 dpi is 150 % of the usual 96, and the laptop's 120 is 125 %.
  m.displays.displays = {laptop, Display("\\\\.\\DISPLAY2", "NVIDIA GeForce RTX 3060 Laptop GPU",
                                         "DELL U2720Q", 3840, 2160, 60, 144, 1920)};

  m.details.cpuBrand = "11th Gen Intel(R) Core(TM) i7-11800H @ 2.30GHz";
  m.details.logicalProcessors = 16;
  m.details.memoryKnown = true;
  m.details.totalMemory = 16 * kGiB - 600 * kMiB;
  m.details.availableMemory = 9 * kGiB;
  m.details.codePagesKnown = true;
  m.details.ansiCodePage = 1252;
  m.details.oemCodePage = 850;
  m.details.locale = "de-DE";
  m.details.uiLanguage = "en-US";

  // No path is set here: FakeMachineQuery::LibraryFile puts in the one it is asked for.
  m.library.fileKnown = true;
  m.library.size = 214016;
  m.library.lastWrite = 1766425200;  // 2025-12-22 17:40:00 UTC
  m.library.fileVersion = "1.0.0.0";
  m.library.productVersion = "1.0.0";
  m.library.versionSource = "the version resource";
  m.library.flavour = "windows";
  m.library.buildIdentity = "9E1A0C3B52D4F6A7B8C9D0E1F2A3B4C51";

  // The user's name is also the last part of the profile folder and, but for its case, the start
  // of the machine's name, so the three values overlap.
  m.identity.userName = "ana";
  m.identity.machineName = "ANA-PC";
  m.identity.profileFolder = "C:\\Users\\ana";
  return m;
}

// Only sources, reasons and the library's flavour are filled in; no flag is set to true, and the
// identity stays as it is by default. The reasons mix those of Windows and Linux, so one machine
// shows both kinds.
FakeMachineQuery FailingMachine() {
  FakeMachineQuery m;
  m.adapters.source = "DXGI";
  m.adapters.why = "dxgi.dll cannot be loaded: The specified module could not be found (error 126)";
  m.displays.source = "the X display";
  m.displays.why = "no X display (DISPLAY is not set)";
  m.details.cpuWhy = "not an x86 processor: no cpuid";
  m.details.memoryWhy = "GlobalMemoryStatusEx failed: Access is denied (error 5)";
  m.details.codePagesWhy = "Linux has no ANSI or OEM code page";
  m.details.localeWhy = "the system gives no name for the user's locale or UI language";
  m.library.fileWhy = "cannot be examined: No such file or directory";
  m.library.versionWhy = "no version resource: The specified resource type cannot be found";
  m.library.flavour = "Linux";
  return m;
}

}  // namespace zn::zninfo
