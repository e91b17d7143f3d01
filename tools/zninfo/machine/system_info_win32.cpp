// system_info_win32.cpp - the system a report comes from, on Windows.

#include <windows.h>

#include "zninfo/machine/system_info.h"

namespace zn::zninfo {
namespace {

template <typename Function>
Function NtdllFunction(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr
             ? nullptr
             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

}  // namespace

SystemFacts GatherSystemFacts() {
  SystemFacts facts;
  facts.family = "Windows";
  // RtlGetVersion answers the kernel's version; GetVersionEx would answer
  // what the compatibility shims tell a program without a manifest.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  if (const auto rtlGetVersion = NtdllFunction<RtlGetVersionFn>("RtlGetVersion")) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion(&info) == 0) {
      facts.versionKnown = true;
      facts.major = info.dwMajorVersion;
      facts.minor = info.dwMinorVersion;
      facts.build = info.dwBuildNumber;
      facts.server = info.wProductType != VER_NT_WORKSTATION;
      facts.commonName = WindowsCommonName(facts.major, facts.minor, facts.build, facts.server);
    }
  }
  // Wine's ntdll says what it is; Windows' does not have these.
  using WineVersionFn = const char*(CDECL*)();
  using WineHostFn = void(CDECL*)(const char**, const char**);
  if (const auto wineVersion = NtdllFunction<WineVersionFn>("wine_get_version"))
    facts.wineVersion = wineVersion();
  if (const auto wineHost = NtdllFunction<WineHostFn>("wine_get_host_version")) {
    const char* system = nullptr;
    const char* release = nullptr;
    wineHost(&system, &release);
    if (system != nullptr && release != nullptr)
      facts.wineHost = std::string(system) + " " + release;
  }
  return facts;
}

}  // namespace zn::zninfo
