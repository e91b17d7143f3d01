// displays_posix.cpp - the displays on Linux: what the X display tells, when
// there is one.
//
// libX11 and libXrandr are loaded at run time, with the few functions zninfo
// calls declared here, so that zninfo needs neither to build nor to start.

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {
namespace {

// The types zninfo touches only through pointers, and the functions it calls,
// as libX11 and libXrandr export them.
struct XDisplay;
struct XRRScreenConfiguration;
// libX11 hands back an array of these, and BitsPerPixel steps through it by index. The three ints
// must therefore keep the order and size of the library's own record.
struct XPixmapFormat {
  int depth, bitsPerPixel, scanlinePad;
};
using XWindow = unsigned long;

// Open fills the pointers by name and the destructor unloads the libraries. Pass it by reference,
// since a copy's destructor would close the same handles again.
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
  // Doubles as the sign that RandR can be used: Open sets it back to null when one of the four
  // RandR functions is missing, and XDisplays tests only this pointer.
  int (*rrQueryExtension)(XDisplay*, int*, int*) = nullptr;
  XRRScreenConfiguration* (*rrGetScreenInfo)(XDisplay*, XWindow) = nullptr;
  short (*rrConfigCurrentRate)(XRRScreenConfiguration*) = nullptr;
  void (*rrFreeScreenConfigInfo)(XRRScreenConfiguration*) = nullptr;

  // A missing name leaves the pointer null and returns false, which stops the && chain in Open;
  // the pointers after it then keep their null.
  template <typename Fn>
  static bool Load(void* library, Fn* fn, const char* name) {
    *fn = reinterpret_cast<Fn>(Posix().dlsym(library, name));
    return *fn != nullptr;
  }

  // False with the reason in `why` when libX11 or one of its functions is missing. A library that
  // did load stays in its handle, for the destructor to close.
  bool Open(std::string* why) {
    // RTLD_NOW resolves the library's symbols here, so a broken installation fails at this call
    // and not in the middle of a later one.
    x11 = Posix().dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) {
      const char* error = Posix().dlerror();
      return *why = std::string("cannot load libX11.so.6: ") +
                    (error != nullptr ? error : "the loader does not say why"),
             false;
    }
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
    xrandr = Posix().dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
    // Taken all or none: one missing function turns the whole of RandR off, and Open still
    // succeeds.
    if (xrandr != nullptr && !(Load(xrandr, &rrQueryExtension, "XRRQueryExtension") &&
                               Load(xrandr, &rrGetScreenInfo, "XRRGetScreenInfo") &&
                               Load(xrandr, &rrConfigCurrentRate, "XRRConfigCurrentRate") &&
                               Load(xrandr, &rrFreeScreenConfigInfo, "XRRFreeScreenConfigInfo")))
      rrQueryExtension = nullptr;
    return true;
  }

  // libXrandr itself uses libX11, so it goes first. The display must be closed by then, as closing
  // it runs code in libX11.
  ~X11() {
    if (xrandr != nullptr) Posix().dlclose(xrandr);
    if (x11 != nullptr) Posix().dlclose(x11);
  }
};

// A protocol error must not end zninfo, as libX11's own handler would.
int IgnoreXError(XDisplay*, void*) { return 0; }

// Depth counts the colour bits, while a pixel can take more room in memory: a depth of 24 is
// commonly stored in 32 bits. When the server lists no format for the depth, the depth itself is
// the answer.
uint32_t BitsPerPixel(const X11& x, XDisplay* display, int depth) {
  int count = 0;
  XPixmapFormat* formats = x.listPixmapFormats(display, &count);
  uint32_t bits = static_cast<uint32_t>(depth);
  for (int i = 0; formats != nullptr && i < count; ++i)
    if (formats[i].depth == depth) bits = static_cast<uint32_t>(formats[i].bitsPerPixel);
  // The list is libX11's allocation, so its own XFree must release it.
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
    // `randr` is true only if Open found all four RandR functions, so these pointers need no test
    // of their own.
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
  // The resource string belongs to the display and is not freed here. It is null when no resources
  // are set, which strstr could not take.
  const char* xftDpi = resources != nullptr ? strstr(resources, "Xft.dpi:") : nullptr;
  const int widthMM = x.displayWidthMM(display, screen);
  // "Xft.dpi:" has 8 characters, so atoi starts just behind the colon and skips blanks:
  // "Xft.dpi:\t96" gives 96. Text that is no number gives 0 and falls through to the physical
  // size.
  if (xftDpi != nullptr && atoi(xftDpi + 8) > 0) {
    d.dpiKnown = true;
    d.dpi = static_cast<uint32_t>(atoi(xftDpi + 8));
    d.dpiSource = "the X resource Xft.dpi";
  } else if (widthMM > 0) {
    d.dpiKnown = true;
    // Pixels times 25.4 over millimetres, in whole numbers: both sides are scaled by 10, and half
    // the divisor is added to round. 1920 pixels on 527 mm give (487680 + 2635) / 5270 = 93, where
    // the exact value is 92.54.
    d.dpi = static_cast<uint32_t>((d.width * 254u + static_cast<uint32_t>(widthMM) * 5u) /
                                  (static_cast<uint32_t>(widthMM) * 10u));
    d.dpiSource = std::string(xftDpi == nullptr ? "no Xft.dpi is set" : "Xft.dpi is no density") +
                  ": the density of the screen's size in millimetres";
  } else {
    d.dpiWhy = "the X server gives no physical size for the screen";
  }
  return d;
}

}  // namespace

// An early return leaves `listed` unset and the reason in `why`. The X11 object is destroyed on
// return, after the display is closed.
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
  // The handler is one setting for the whole process, so the previous one is kept to be put back.
  const auto previous = x.setErrorHandler(IgnoreXError);
  int event = 0, error = 0;
  const bool randr = x.rrQueryExtension != nullptr && x.rrQueryExtension(display, &event, &error);
  list.source = std::string("the X display ") + name + (randr ? ", RandR" : "");
  for (int screen = 0; screen < x.screenCount(display); ++screen)
    list.displays.push_back(XScreen(x, display, name, screen, randr));
  list.listed = true;
  // Closing sends what is still queued and can bring in late errors, so the ignoring handler stays
  // in place until the display is closed.
  x.closeDisplay(display);
  x.setErrorHandler(previous);
  return list;
}

}  // namespace zn::zninfo
