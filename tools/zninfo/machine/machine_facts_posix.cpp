// machine_facts_posix.cpp - the machine a report comes from, on Linux.
//
// Adapters are the DRM cards the kernel lists below /sys/class/drm; displays
// are what the X display tells, when there is one. libX11 and libXrandr are
// loaded at run time, with the few functions zninfo calls declared here, so
// that zninfo needs neither to build nor to start.

#include <dlfcn.h>
#include <errno.h>
#include <netdb.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs file, without its line end; empty when unreadable.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool HexValue(const fs::path& file, uint32_t* value) {
  const std::string text = FirstLine(file);
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long parsed = strtoul(text.c_str(), &end, 16);
  if (end == text.c_str()) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// "card0", "card12": a card; "card0-DP-1" is one of its connectors.
bool IsCardName(const std::string& name) {
  if (name.size() <= 4 || name.compare(0, 4, "card") != 0) return false;
  return name.find_first_not_of("0123456789", 4) == std::string::npos;
}

AdapterFacts DrmCard(const fs::path& card) {
  AdapterFacts a;
  a.name = card.filename().string();
  const fs::path device = card / "device";
  uint32_t subsystemVendor = 0, subsystemDevice = 0;
  a.idsKnown = HexValue(device / "vendor", &a.vendorId) && HexValue(device / "device", &a.deviceId);
  if (a.idsKnown) {
    if (HexValue(device / "subsystem_vendor", &subsystemVendor) &&
        HexValue(device / "subsystem_device", &subsystemDevice))
      a.subsystemId = subsystemDevice << 16 | subsystemVendor;
    HexValue(device / "revision", &a.revision);
  } else {
    a.idsWhy = "the device gives no PCI vendor and device IDs (not a PCI device)";
  }
  std::ifstream uevent(device / "uevent");
  std::string line;
  while (std::getline(uevent, line)) {
    if (line.compare(0, 7, "DRIVER=") == 0) a.kernelDriver = line.substr(7);
    if (line.compare(0, 14, "PCI_SLOT_NAME=") == 0) a.busId = line.substr(14);
  }
  std::error_code error;
  if (a.kernelDriver.empty()) {
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (!error) a.kernelDriver = driver.filename().string();
  }
  const std::string version = FirstLine(device / "driver" / "module" / "version");
  if (!version.empty()) {
    a.driverVersion = version;
    a.driverSource = "the kernel module's version";
  } else {
    a.driverWhy = a.kernelDriver.empty() ? "no kernel driver is bound to the device"
                                         : "the kernel module " + a.kernelDriver +
                                               " gives no version of its own (it is the kernel's)";
  }
  return a;
}

// --- The X display ----------------------------------------------------------
// The types zninfo touches only through pointers, and the functions it calls,
// as libX11 and libXrandr export them.
struct XDisplay;
struct XRRScreenConfiguration;
struct XPixmapFormat {
  int depth, bitsPerPixel, scanlinePad;
};
using XWindow = unsigned long;

struct X11 {
  void* x11 = nullptr;
  void* xrandr = nullptr;
  XDisplay* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(XDisplay*) = nullptr;
  int (*screenCount)(XDisplay*) = nullptr;
  int (*defaultScreen)(XDisplay*) = nullptr;
  int (*displayWidth)(XDisplay*, int) = nullptr;
  int (*displayHeight)(XDisplay*, int) = nullptr;
  int (*displayWidthMM)(XDisplay*, int) = nullptr;
  int (*defaultDepth)(XDisplay*, int) = nullptr;
  XWindow (*rootWindow)(XDisplay*, int) = nullptr;
  XPixmapFormat* (*listPixmapFormats)(XDisplay*, int*) = nullptr;
  int (*free)(void*) = nullptr;
  char* (*resourceManagerString)(XDisplay*) = nullptr;
  using ErrorHandler = int (*)(XDisplay*, void*);
  ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
  int (*rrQueryExtension)(XDisplay*, int*, int*) = nullptr;
  XRRScreenConfiguration* (*rrGetScreenInfo)(XDisplay*, XWindow) = nullptr;
  short (*rrConfigCurrentRate)(XRRScreenConfiguration*) = nullptr;
  void (*rrFreeScreenConfigInfo)(XRRScreenConfiguration*) = nullptr;

  template <typename Fn>
  static bool Load(void* library, Fn* fn, const char* name) {
    *fn = reinterpret_cast<Fn>(dlsym(library, name));
    return *fn != nullptr;
  }

  bool Open(std::string* why) {
    x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) return *why = std::string("cannot load libX11.so.6: ") + dlerror(), false;
    const bool complete =
        Load(x11, &openDisplay, "XOpenDisplay") && Load(x11, &closeDisplay, "XCloseDisplay") &&
        Load(x11, &screenCount, "XScreenCount") && Load(x11, &defaultScreen, "XDefaultScreen") &&
        Load(x11, &displayWidth, "XDisplayWidth") && Load(x11, &displayHeight, "XDisplayHeight") &&
        Load(x11, &displayWidthMM, "XDisplayWidthMM") &&
        Load(x11, &defaultDepth, "XDefaultDepth") && Load(x11, &rootWindow, "XRootWindow") &&
        Load(x11, &listPixmapFormats, "XListPixmapFormats") && Load(x11, &free, "XFree") &&
        Load(x11, &resourceManagerString, "XResourceManagerString") &&
        Load(x11, &setErrorHandler, "XSetErrorHandler");
    if (!complete) return *why = "libX11.so.6 lacks functions zninfo needs", false;
    // Without RandR there is no refresh rate, and the rest still holds.
    xrandr = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
    if (xrandr != nullptr && !(Load(xrandr, &rrQueryExtension, "XRRQueryExtension") &&
                               Load(xrandr, &rrGetScreenInfo, "XRRGetScreenInfo") &&
                               Load(xrandr, &rrConfigCurrentRate, "XRRConfigCurrentRate") &&
                               Load(xrandr, &rrFreeScreenConfigInfo, "XRRFreeScreenConfigInfo")))
      rrQueryExtension = nullptr;
    return true;
  }

  ~X11() {
    if (xrandr != nullptr) dlclose(xrandr);
    if (x11 != nullptr) dlclose(x11);
  }
};

// A protocol error must not end zninfo, as libX11's own handler would.
int IgnoreXError(XDisplay*, void*) { return 0; }

uint32_t BitsPerPixel(const X11& x, XDisplay* display, int depth) {
  int count = 0;
  XPixmapFormat* formats = x.listPixmapFormats(display, &count);
  uint32_t bits = static_cast<uint32_t>(depth);
  for (int i = 0; formats != nullptr && i < count; ++i)
    if (formats[i].depth == depth) bits = static_cast<uint32_t>(formats[i].bitsPerPixel);
  if (formats != nullptr) x.free(formats);
  return bits;
}

DisplayFacts XScreen(const X11& x, XDisplay* display, const std::string& name, int screen,
                     bool randr) {
  DisplayFacts d;
  d.name = name + " screen " + std::to_string(screen);
  d.primary = screen == x.defaultScreen(display);
  d.modeKnown = true;
  d.width = static_cast<uint32_t>(x.displayWidth(display, screen));
  d.height = static_cast<uint32_t>(x.displayHeight(display, screen));
  d.bitsPerPixel = BitsPerPixel(x, display, x.defaultDepth(display, screen));
  if (randr) {
    XRRScreenConfiguration* config = x.rrGetScreenInfo(display, x.rootWindow(display, screen));
    if (config != nullptr) {
      d.refreshHz = static_cast<uint32_t>(x.rrConfigCurrentRate(config));
      x.rrFreeScreenConfigInfo(config);
    }
  }
  if (d.refreshHz == 0)
    d.modeWhy = randr ? "the X server gives no refresh rate for the screen"
                      : "no refresh rate: the X server or libXrandr.so.2 lacks RandR";
  // The scale a desktop sets is the X resource Xft.dpi; without it, only
  // the physical density is known.
  const char* resources = x.resourceManagerString(display);
  const char* xftDpi = resources != nullptr ? strstr(resources, "Xft.dpi:") : nullptr;
  const int widthMM = x.displayWidthMM(display, screen);
  if (xftDpi != nullptr && atoi(xftDpi + 8) > 0) {
    d.dpiKnown = true;
    d.dpi = static_cast<uint32_t>(atoi(xftDpi + 8));
    d.dpiSource = "the X resource Xft.dpi";
  } else if (widthMM > 0) {
    d.dpiKnown = true;
    d.dpi = static_cast<uint32_t>((d.width * 254u + static_cast<uint32_t>(widthMM) * 5u) /
                                  (static_cast<uint32_t>(widthMM) * 10u));
    d.dpiSource = "no Xft.dpi is set: the density of the screen's size in millimetres";
  } else {
    d.dpiWhy = "the X server gives no physical size for the screen";
  }
  return d;
}

DisplayList XDisplays() {
  DisplayList list;
  list.source = "the X display";
  const char* name = getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0')
    return list.why = "no X display (DISPLAY is not set)", list;
  X11 x;
  if (!x.Open(&list.why)) return list;
  XDisplay* display = x.openDisplay(name);
  if (display == nullptr) return list.why = std::string("cannot open the X display ") + name, list;
  const auto previous = x.setErrorHandler(IgnoreXError);
  int event = 0, error = 0;
  const bool randr = x.rrQueryExtension != nullptr && x.rrQueryExtension(display, &event, &error);
  list.source = std::string("the X display ") + name + (randr ? ", RandR" : "");
  for (int screen = 0; screen < x.screenCount(display); ++screen)
    list.displays.push_back(XScreen(x, display, name, screen, randr));
  list.listed = true;
  x.closeDisplay(display);
  x.setErrorHandler(previous);
  return list;
}

// --- Processor, memory, language -------------------------------------------

// A line "Name:  12345 kB" of /proc/meminfo, in bytes.
bool MemInfo(const std::string& text, const char* name, uint64_t* bytes) {
  const std::string key = std::string("\n") + name + ":";
  const size_t at = ("\n" + text).find(key);
  if (at == std::string::npos) return false;
  *bytes = strtoull(text.c_str() + at + key.size() - 1, nullptr, 10) * 1024;
  return true;
}

// The first of the variables that is set and not empty.
std::string FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

class PosixMachineQuery : public MachineQuery {
 public:
  AdapterList Adapters() const override { return DrmAdapters("/sys/class/drm"); }
  DisplayList Displays() const override { return XDisplays(); }

  ProcessorMemoryLocale Details() const override {
    ProcessorMemoryLocale d;
    CpuBrand(&d.cpuBrand, &d.cpuWhy);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    d.logicalProcessors = online > 0 ? static_cast<uint32_t>(online) : 0;
    std::ifstream in("/proc/meminfo");
    std::stringstream text;
    text << in.rdbuf();
    d.memoryKnown = MemInfo(text.str(), "MemTotal", &d.totalMemory) &&
                    MemInfo(text.str(), "MemAvailable", &d.availableMemory);
    if (!d.memoryKnown) d.memoryWhy = "/proc/meminfo gives no MemTotal and MemAvailable";
    d.codePagesWhy = "Linux has no ANSI or OEM code page: texts are in the locale's character set";
    // As a program that calls setlocale(LC_ALL, "") would take them.
    d.locale = FirstSet({"LC_ALL", "LC_CTYPE", "LANG"});
    d.uiLanguage = FirstSet({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    if (d.locale.empty()) d.locale = "C";
    if (d.uiLanguage.empty()) d.uiLanguage = "C";
    return d;
  }

  LibraryFileFacts LibraryFile(const std::string& path) const override {
    LibraryFileFacts f;
    f.path = path;
    struct stat s;
    if (stat(path.c_str(), &s) != 0) {
      f.fileWhy = "cannot be examined: " + std::string(strerror(errno));
    } else {
      f.fileKnown = true;
      f.size = static_cast<uint64_t>(s.st_size);
      f.lastWrite = static_cast<int64_t>(s.st_mtime);
    }
    // libznutils.so.1 is a link to libznutils.so.1.0.0: the version is in
    // the name of the file it ends at.
    std::error_code error;
    const std::string real = fs::canonical(path, error).filename().string();
    const std::string stem = "libznutils.so.";
    if (!error && real.compare(0, stem.size(), stem) == 0 && real.size() > stem.size()) {
      f.fileVersion = f.productVersion = real.substr(stem.size());
      f.versionSource = "the file's name, " + real;
    } else {
      f.versionWhy = "the file's name (" + (error ? path : real) + ") holds no version";
    }
    return f;
  }

  Identity Who() const override {
    Identity who;
    // The names the paths are made of: the library takes the folder from HOME.
    who.userName = FirstSet({"USER", "LOGNAME"});
    who.profileFolder = FirstSet({"HOME"});
    if (const passwd* entry = getpwuid(getuid())) {
      if (who.userName.empty() && entry->pw_name != nullptr) who.userName = entry->pw_name;
      if (who.profileFolder.empty() && entry->pw_dir != nullptr) who.profileFolder = entry->pw_dir;
    }
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0) who.machineName = host;
    // The name the machine's own resolver gives it (/etc/hosts first), which
    // may be the fully qualified one where the host name is short.
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (!who.machineName.empty() && getaddrinfo(host, nullptr, &hints, &found) == 0) {
      if (found != nullptr && found->ai_canonname != nullptr)
        who.machineNames.push_back(found->ai_canonname);
      freeaddrinfo(found);
    }
    return who;
  }
};

}  // namespace

AdapterList DrmAdapters(const std::string& drmFolder) {
  AdapterList list;
  list.source = drmFolder;
  std::error_code error;
  std::vector<fs::path> cards;
  for (const fs::directory_entry& entry : fs::directory_iterator(drmFolder, error))
    if (IsCardName(entry.path().filename().string())) cards.push_back(entry.path());
  if (error) {
    list.why = drmFolder + " cannot be listed: " + error.message() +
               (error == std::errc::no_such_file_or_directory
                    ? " (no DRM driver is loaded, or this is a container without it)"
                    : "");
    return list;
  }
  // card2 before card10.
  std::sort(cards.begin(), cards.end(), [](const fs::path& a, const fs::path& b) {
    const std::string x = a.filename().string(), y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  for (const fs::path& card : cards) list.adapters.push_back(DrmCard(card));
  list.listed = true;
  if (list.adapters.empty()) list.why = "the kernel lists no DRM card";
  return list;
}

const MachineQuery& SystemMachineQuery() {
  static const PosixMachineQuery query;
  return query;
}

}  // namespace zn::zninfo
