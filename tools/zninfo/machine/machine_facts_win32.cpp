// machine_facts_win32.cpp - the machine a report comes from, on Windows.
//
// Adapters through DXGI, with the driver's version and date from the display
// class's registry key; displays through the display settings and, where the
// system has it, shcore's per-monitor DPI. dxgi.dll and shcore.dll are
// loaded at run time, so that zninfo starts where either is missing (Windows
// 7 has no shcore; a stripped system may lack dxgi) and says so.

#include <windows.h>

#include <dxgi.h>
#include <shlobj.h>

#include <stdio.h>
#include <wchar.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zninfo/host/text_win32.h"
#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {
namespace {

using zninfo::Narrow;
std::string Narrow(const wchar_t* text) { return Narrow(text, wcsnlen(text, 32768)); }

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

int64_t UnixSeconds(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000u) - 11644473600LL;
}

template <typename Function>
Function ProcedureOf(HMODULE module, const char* name) {
  return module == nullptr
             ? nullptr
             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A module loaded for a query, freed when the query is done.
struct LoadedModule {
  HMODULE module;
  DWORD error;
  explicit LoadedModule(const wchar_t* name)
      : module(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)),
        error(module == nullptr ? GetLastError() : 0) {
    // Systems before the search flags existed refuse them.
    if (module == nullptr && error == ERROR_INVALID_PARAMETER) {
      module = LoadLibraryW(name);
      error = module == nullptr ? GetLastError() : 0;
    }
  }
  ~LoadedModule() {
    if (module != nullptr) FreeLibrary(module);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
};

template <typename Interface>
struct Released {
  Interface* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

// --- Adapters ---------------------------------------------------------------

// An HRESULT of DXGI's, with its name where it is one a support person meets.
std::string DxgiError(HRESULT result) {
  const uint32_t code = static_cast<uint32_t>(result);
  const char* name = code == 0x887A0004u   ? " (DXGI_ERROR_UNSUPPORTED: no graphics device that "
                                             "DXGI can use; under Wine, no X display)"
                     : code == 0x887A0022u ? " (DXGI_ERROR_NOT_CURRENTLY_AVAILABLE)"
                     : code == 0x80004002u ? " (E_NOINTERFACE: DXGI 1.1 is missing)"
                                           : "";
  return Hex(code) + name;
}

constexpr GUID kIidDxgiFactory1 = {
    0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};
constexpr GUID kIidDxgiDevice = {
    0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};
constexpr wchar_t kDisplayClass[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";

std::string RegistryText(HKEY key, const wchar_t* name) {
  wchar_t value[512] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  return Narrow(value);
}

// "6-16-2023", as driver packages date themselves, as "2023-06-16".
std::string IsoDate(const std::string& date) {
  unsigned month = 0, day = 0, year = 0;
  if (sscanf(date.c_str(), "%u-%u-%u", &month, &day, &year) != 3 || month > 12 || day > 31)
    return date;
  char text[16];
  snprintf(text, sizeof(text), "%04u-%02u-%02u", year % 10000, month, day);
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The display class's key of the adapter's driver: the one whose matching
// device ID names its vendor and device, else the one whose description is
// the adapter's.
bool RegistryDriver(AdapterFacts* a) {
  HKEY displayClass = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDisplayClass, 0, KEY_READ, &displayClass) != ERROR_SUCCESS)
    return false;
  char ids[32];
  snprintf(ids, sizeof(ids), "ven_%04x&dev_%04x", static_cast<unsigned>(a->vendorId),
           static_cast<unsigned>(a->deviceId));
  bool found = false;
  for (DWORD i = 0; !found; ++i) {
    wchar_t name[64];
    DWORD length = 64;
    if (RegEnumKeyExW(displayClass, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    HKEY driver = nullptr;
    if (RegOpenKeyExW(displayClass, name, 0, KEY_READ, &driver) != ERROR_SUCCESS) continue;
    const std::string matching = Lower(RegistryText(driver, L"MatchingDeviceId"));
    const bool ours = (a->idsKnown && matching.find(ids) != std::string::npos) ||
                      RegistryText(driver, L"DriverDesc") == a->name;
    const std::string version = RegistryText(driver, L"DriverVersion");
    if (ours && !version.empty()) {
      a->driverVersion = version;
      a->driverDate = IsoDate(RegistryText(driver, L"DriverDate"));
      a->driverSource = "the display class's registry key " + Narrow(name);
      found = true;
    }
    RegCloseKey(driver);
  }
  RegCloseKey(displayClass);
  return found;
}

AdapterFacts DxgiAdapter(IDXGIAdapter1* adapter) {
  AdapterFacts a;
  DXGI_ADAPTER_DESC1 desc{};
  const HRESULT described = adapter->GetDesc1(&desc);
  if (FAILED(described)) {
    a.name = "(unnamed adapter)";
    a.idsWhy = "IDXGIAdapter1::GetDesc1 failed with " + Hex(static_cast<uint32_t>(described));
    return a;
  }
  a.name = Narrow(desc.Description, wcsnlen(desc.Description, 128));
  a.idsKnown = true;
  a.vendorId = desc.VendorId;
  a.deviceId = desc.DeviceId;
  a.subsystemId = desc.SubSysId;
  a.revision = desc.Revision;
  a.memoryKnown = true;
  a.dedicatedVideoMemory = desc.DedicatedVideoMemory;
  a.dedicatedSystemMemory = desc.DedicatedSystemMemory;
  a.sharedSystemMemory = desc.SharedSystemMemory;
  a.software = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
  if (RegistryDriver(&a)) return a;
  // The user-mode driver's version, which DXGI gives for the Direct3D 10
  // device interface.
  LARGE_INTEGER umd{};
  const HRESULT supported = adapter->CheckInterfaceSupport(kIidDxgiDevice, &umd);
  if (SUCCEEDED(supported)) {
    const uint32_t high = static_cast<uint32_t>(umd.HighPart), low = umd.LowPart;
    a.driverVersion = std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
                      std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF);
    a.driverSource = "DXGI's user-mode driver version";
  } else {
    a.driverWhy =
        "no display class registry key names the adapter, and DXGI gives no "
        "user-mode driver version (" +
        Hex(static_cast<uint32_t>(supported)) + ")";
  }
  return a;
}

// Wine's version where this is Wine (its ntdll has wine_get_version, which
// Windows' lacks); empty on Windows.
std::string WineVersion() {
  using WineVersionFn = const char*(CDECL*)();
  const auto version =
      ProcedureOf<WineVersionFn>(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
  const char* text = version != nullptr ? version() : nullptr;
  return text != nullptr && *text != '\0' ? text : "";
}

AdapterList DxgiAdapters() {
  AdapterList list;
  list.source = "DXGI";
  const LoadedModule dxgi(L"dxgi.dll");
  if (dxgi.module == nullptr)
    return list.why = "dxgi.dll cannot be loaded: " + SystemMessage(dxgi.error), list;
  using CreateFactory1 = HRESULT(WINAPI*)(REFIID, void**);
  const auto create = ProcedureOf<CreateFactory1>(dxgi.module, "CreateDXGIFactory1");
  if (create == nullptr) return list.why = "dxgi.dll has no CreateDXGIFactory1", list;
  Released<IDXGIFactory1> factory;
  const HRESULT made = create(kIidDxgiFactory1, reinterpret_cast<void**>(&factory.p));
  if (FAILED(made) || factory.p == nullptr)
    return list.why = "CreateDXGIFactory1 failed with " + DxgiError(made), list;
  for (UINT i = 0;; ++i) {
    Released<IDXGIAdapter1> adapter;
    const HRESULT got = factory.p->EnumAdapters1(i, &adapter.p);
    if (got == DXGI_ERROR_NOT_FOUND) break;
    if (FAILED(got)) {
      list.why = "IDXGIFactory1::EnumAdapters1(" + std::to_string(i) + ") failed with " +
                 Hex(static_cast<uint32_t>(got)) + "; the adapters after it are missing";
      break;
    }
    list.adapters.push_back(DxgiAdapter(adapter.p));
  }
  list.listed = true;
  if (list.adapters.empty() && list.why.empty()) list.why = "DXGI lists no adapter";
  const std::string wine = WineVersion();
  if (!wine.empty())
    list.standIn = "Wine " + wine +
                   ": its DXGI names an adapter of its own choosing, picked from the host's "
                   "OpenGL renderer or a default where it knows none; its name, IDs, memory and "
                   "driver version are Wine's, not the hardware's";
  return list;
}

// --- Displays ---------------------------------------------------------------

struct Monitor {
  HMONITOR handle;
  std::wstring device;
};

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  // The SDK's MONITORINFOEXW derives from MONITORINFO in C++, Wine's repeats
  // its fields: either way the function takes the larger record by its size.
  if (GetMonitorInfoW(monitor, reinterpret_cast<MONITORINFO*>(&info)))
    reinterpret_cast<std::vector<Monitor>*>(data)->push_back({monitor, info.szDevice});
  return TRUE;
}

// The DPI that a program aware of each monitor's scale sees, asked on this
// thread only and given back afterwards.
class PerMonitorDpi {
 public:
  PerMonitorDpi()
      : user32_(GetModuleHandleW(L"user32.dll")),
        shcore_(L"shcore.dll"),
        setContext_(ProcedureOf<SetContext>(user32_, "SetThreadDpiAwarenessContext")),
        getDpi_(ProcedureOf<GetDpi>(shcore_.module, "GetDpiForMonitor")) {
    if (setContext_ != nullptr) previous_ = setContext_(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
  }
  ~PerMonitorDpi() {
    if (setContext_ != nullptr && previous_ != nullptr) setContext_(previous_);
  }
  PerMonitorDpi(const PerMonitorDpi&) = delete;
  PerMonitorDpi& operator=(const PerMonitorDpi&) = delete;

  void Fill(HMONITOR monitor, DisplayFacts* d) const {
    if (getDpi_ == nullptr) {
      d->dpiWhy = shcore_.module == nullptr
                      ? "shcore.dll cannot be loaded (" + SystemMessage(shcore_.error) + ")"
                      : std::string("shcore.dll has no GetDpiForMonitor");
      return SystemDpi(d);
    }
    UINT x = 0, y = 0;
    const HRESULT got = getDpi_(monitor, MDT_EFFECTIVE_DPI, &x, &y);
    if (FAILED(got) || x == 0) {
      d->dpiWhy = "GetDpiForMonitor failed with " + Hex(static_cast<uint32_t>(got));
      return SystemDpi(d);
    }
    d->dpiKnown = true;
    d->dpi = x;
    d->dpiSource = setContext_ != nullptr && previous_ != nullptr
                       ? "GetDpiForMonitor, per-monitor aware"
                       : "GetDpiForMonitor (this Windows cannot make a thread aware of each "
                         "monitor's scale, so it may answer the system's)";
  }

 private:
  using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static constexpr int MDT_EFFECTIVE_DPI = 0;

  // The one scale of the whole system, where there is no per-monitor one.
  static void SystemDpi(DisplayFacts* d) {
    const HDC screen = GetDC(nullptr);
    if (screen == nullptr) return;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (dpi <= 0) return;
    d->dpiKnown = true;
    d->dpi = static_cast<uint32_t>(dpi);
    d->dpiSource = "the system's DPI (GetDeviceCaps), since " + d->dpiWhy;
    d->dpiWhy.clear();
  }

  HMODULE user32_;
  LoadedModule shcore_;
  SetContext setContext_;
  GetDpi getDpi_;
  DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

DisplayFacts Display(const DISPLAY_DEVICEW& device, const std::vector<Monitor>& monitors,
                     const PerMonitorDpi& dpi) {
  DisplayFacts d;
  d.name = Narrow(device.DeviceName);
  d.adapter = Narrow(device.DeviceString);
  d.primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
  DISPLAY_DEVICEW monitor{};
  monitor.cb = sizeof(monitor);
  if (EnumDisplayDevicesW(device.DeviceName, 0, &monitor, 0))
    d.monitor = Narrow(monitor.DeviceString);
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  if (EnumDisplaySettingsExW(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode, 0)) {
    d.modeKnown = true;
    d.width = mode.dmPelsWidth;
    d.height = mode.dmPelsHeight;
    d.bitsPerPixel = mode.dmBitsPerPel;
    // 0 and 1 stand for the hardware's default rate, which it does not name.
    d.refreshHz = mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
    if (d.refreshHz == 0) d.modeWhy = "the driver gives its default refresh rate without a number";
    d.x = mode.dmPosition.x;
    d.y = mode.dmPosition.y;
  } else {
    d.modeWhy = "EnumDisplaySettingsEx gives no current mode";
  }
  for (const Monitor& m : monitors)
    if (m.device == device.DeviceName) dpi.Fill(m.handle, &d);
  if (!d.dpiKnown && d.dpiWhy.empty()) d.dpiWhy = "no monitor of the desktop is on this display";
  return d;
}

DisplayList DesktopDisplays() {
  DisplayList list;
  list.source = "EnumDisplayDevices, EnumDisplaySettingsEx";
  const std::string wine = WineVersion();
  if (!wine.empty())
    list.standIn = "Wine " + wine +
                   ": it lists a display of its own also where there is no X display; its mode "
                   "is the X screen's, or made up where there is none";
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  const PerMonitorDpi dpi;
  for (DWORD i = 0;; ++i) {
    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    if (!EnumDisplayDevicesW(nullptr, i, &device, 0)) break;
    // A mirroring driver (remote-desktop and screen-capture tools) shows no
    // picture of its own.
    if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0 ||
        (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) != 0)
      continue;
    list.displays.push_back(Display(device, monitors, dpi));
  }
  list.listed = true;
  if (list.displays.empty()) list.why = "no display is attached to the desktop";
  return list;
}

// --- Processor, memory, language, the library's file, the user --------------

std::string LocaleName(LCID locale) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  return LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) > 0 ? Narrow(name)
                                                                       : std::string();
}

// The fixed part of the version resource, "1.0.0.0", and its "FileVersion" text.
bool VersionResource(const std::wstring& path, LibraryFileFacts* f) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0)
    return f->versionWhy = "no version resource: " + SystemMessage(GetLastError()), false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
    return f->versionWhy = "the version resource cannot be read: " + SystemMessage(GetLastError()),
           false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO))
    return f->versionWhy = "the version resource has no fixed file version", false;
  f->fileVersion = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionLS));
  f->versionSource = "the version resource";
  // The text a person sees on the file's Details tab, in its first language.
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translations), &length) &&
      translations != nullptr && length >= sizeof(Translation)) {
    wchar_t query[64];
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
             translations[0].codePage);
    wchar_t* text = nullptr;
    if (VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length) &&
        text != nullptr && length > 0)
      f->productVersion = Narrow(text, wcsnlen(text, length));
  }
  return true;
}

class Win32MachineQuery : public MachineQuery {
 public:
  AdapterList Adapters() const override { return DxgiAdapters(); }
  DisplayList Displays() const override { return DesktopDisplays(); }

  ProcessorMemoryLocale Details() const override {
    ProcessorMemoryLocale d;
    CpuBrand(&d.cpuBrand, &d.cpuWhy);
    d.logicalProcessors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof(memory);
    d.memoryKnown = GlobalMemoryStatusEx(&memory) != 0;
    if (d.memoryKnown) {
      d.totalMemory = memory.ullTotalPhys;
      d.availableMemory = memory.ullAvailPhys;
    } else {
      d.memoryWhy = "GlobalMemoryStatusEx failed: " + SystemMessage(GetLastError());
    }
    d.codePagesKnown = true;
    d.ansiCodePage = GetACP();
    d.oemCodePage = GetOEMCP();
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) > 0) d.locale = Narrow(locale);
    d.uiLanguage = LocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT));
    if (d.locale.empty() || d.uiLanguage.empty())
      d.localeWhy = "the system gives no name for the user's locale or UI language";
    return d;
  }

  LibraryFileFacts LibraryFile(const std::string& path) const override {
    LibraryFileFacts f;
    f.path = path;
    const std::wstring wide = Widen(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
      f.fileKnown = true;
      f.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      f.lastWrite = UnixSeconds(data.ftLastWriteTime);
    } else {
      f.fileWhy = "cannot be examined: " + SystemMessage(GetLastError());
    }
    VersionResource(wide, &f);
    return f;
  }

  Identity Who() const override {
    Identity who;
    wchar_t name[512] = {};
    DWORD length = 512;
    std::wstring user;
    if (GetUserNameW(name, &length)) user = name, who.userName = Narrow(name);
    length = 512;
    if (GetComputerNameW(name, &length)) who.machineName = Narrow(name, length);
    // The NetBIOS name is the DNS host name cut to 15 characters, in capitals.
    for (const COMPUTER_NAME_FORMAT format :
         {ComputerNameDnsHostname, ComputerNameDnsFullyQualified, ComputerNamePhysicalDnsHostname,
          ComputerNamePhysicalDnsFullyQualified}) {
      length = 512;
      if (GetComputerNameExW(format, name, &length) && length > 0 && length < 512)
        who.machineNames.push_back(Narrow(name, length));
    }
    wchar_t profile[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile))) {
      who.profileFolder = Narrow(profile);
      wchar_t shortPath[MAX_PATH] = {};
      const DWORD shortLength = GetShortPathNameW(profile, shortPath, MAX_PATH);
      if (shortLength > 0 && shortLength < MAX_PATH)
        who.profileShortPath = Narrow(shortPath, shortLength);
    }
    who.userNameBytes = CodePageForms(user);
    who.profileFolderBytes = CodePageForms(profile);
    return who;
  }

 private:
  // `text` in the ANSI and the OEM code page, as it is, in capitals and in
  // small letters, as the system converts it for a program that is not
  // Unicode; a form the code page cannot spell is left out.
  static std::vector<std::string> CodePageForms(const std::wstring& text) {
    std::vector<std::string> forms;
    if (text.empty() || text.size() > 32767) return forms;
    std::wstring upper = text, lower = text;
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    for (const UINT codePage : {GetACP(), GetOEMCP()}) {
      if (codePage == CP_UTF8) continue;  // the UTF-8 form is matched already
      const std::wstring* const casings[] = {&text, &upper, &lower};
      for (const std::wstring* form : casings) {
        const int size = static_cast<int>(form->size());
        BOOL unspelled = FALSE;
        const int bytes =
            WideCharToMultiByte(codePage, 0, form->data(), size, nullptr, 0, nullptr, &unspelled);
        if (bytes <= 0 || unspelled) continue;
        std::string converted(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(codePage, 0, form->data(), size, &converted[0], bytes, nullptr,
                            nullptr);
        if (std::find(forms.begin(), forms.end(), converted) == forms.end())
          forms.push_back(converted);
      }
    }
    return forms;
  }
};

}  // namespace

const MachineQuery& SystemMachineQuery() {
  static const Win32MachineQuery query;
  return query;
}

}  // namespace zn::zninfo
