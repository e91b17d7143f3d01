// probe_hostinfo.cpp - scenarios about host facts: the adapter texts with the
// OpenGL version and vendor class, the Windows version record, and the
// conversion of performance-counter ticks.

#include <stdlib.h>
#include <string.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "probe.h"
#include "znutils.h"

namespace {

using zn::probe::Print;

// "-" on the command line stands for a null text.
const char* TextArgument(const char* arg) { return strcmp(arg, "-") == 0 ? nullptr : arg; }

void PrintAdapter() {
  int32_t major = -1, minor = -1;
  znGetDesktopGLVersion(&major, &minor);
  Print("vendor", znGetRawVendor());
  Print("renderer", znGetRawRenderer());
  Print("version", znGetRawVersion());
  Print("major", major);
  Print("minor", minor);
  Print("cardType", znGetGraphicsCardType());
}

}  // namespace

// Args: groups of three (vendor renderer version); prints the state after each.
ZN_PROBE_SCENARIO(SetAdapter, "adapter") {
  Print("cardTypeBefore", znGetGraphicsCardType());
  for (int i = 0; i + 2 < argc; i += 3) {
    znSetRawGraphicsCardInfo(TextArgument(argv[i]), TextArgument(argv[i + 1]),
                             TextArgument(argv[i + 2]));
    PrintAdapter();
  }
  return 0;
}

ZN_PROBE_SCENARIO(ShowWinVersion, "win-version") {
  const OSVERSIONINFOEXA* record = znGetWinVersion();
  Print("samePointer", znGetWinVersion() == record ? 1 : 0);
  Print("size", record->dwOSVersionInfoSize);
  Print("major", record->dwMajorVersion);
  Print("minor", record->dwMinorVersion);
  Print("build", record->dwBuildNumber);
  Print("platformId", record->dwPlatformId);
  Print("csd", record->szCSDVersion);
  Print("servicePack", record->wServicePackMajor * 100 + record->wServicePackMinor);
  Print("productType", record->wProductType);
#if defined(_WIN32)
  // What this process's own ordinary query answers, for comparison.
  OSVERSIONINFOEXA own{};
  own.dwOSVersionInfoSize = sizeof(own);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&own));
#pragma GCC diagnostic pop
  Print("ownMajor", own.dwMajorVersion);
  Print("ownMinor", own.dwMinorVersion);
  Print("ownBuild", own.dwBuildNumber);
#endif
  return 0;
}

// Args: tick counts; prints "ms.<ticks>=<milliseconds>" for each.
ZN_PROBE_SCENARIO(ConvertTicks, "perf-counter") {
#if defined(_WIN32)
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  Print("frequency", frequency.QuadPart);
#endif
  for (int i = 0; i < argc; ++i) {
    const uint64_t ticks = strtoull(argv[i], nullptr, 10);
    Print(("ms." + std::string(argv[i])).c_str(), znPerfCounterToMs(ticks));
  }
  return 0;
}
