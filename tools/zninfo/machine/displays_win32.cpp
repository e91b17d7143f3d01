// displays_win32.cpp - the displays on Windows.
//
// Displays through the display settings and, where the system has it,
// shcore's per-monitor DPI. shcore.dll is loaded at run time, so that zninfo
// starts where it is missing (Windows 7 has no shcore) and says so.

#include <windows.h>

#include <string>
#include <vector>

#include "zninfo/machine/machine_facts_win32.h"

namespace zn::zninfo {
namespace {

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

}  // namespace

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

}  // namespace zn::zninfo
