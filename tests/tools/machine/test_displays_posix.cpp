// test_displays_posix.cpp - the X display's facts with libX11, libXrandr
// and the X server faked through the host layer's call table: each failure
// says why, every screen is listed with what the server tells of it, and
// what was opened is closed again.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {
namespace {

// What the fake libraries and X server answer, and what was asked of them.
struct FakeX {
  // In order: whether libX11 loads, whether libXrandr loads, whether XOpenDisplay succeeds, and
  // whether the server answers that it has RandR.
  bool x11 = true, xrandr = true, opens = true, randr = true;
  const char* loaderError = "libX11.so.6: cannot open shared object file";
  // Names that Symbol does not find, as if the library had been built without them.
  std::set<std::string> lacking;
  int screens = 2;
  // Indexed by screen. The second screen's width of 0 mm stands for a server that knows no
  // physical size.
  int width[2] = {2560, 1920}, height[2] = {1440, 1080}, widthMM[2] = {597, 0};
  // Whether XRRGetScreenInfo succeeds for a screen; for the second one it meets a protocol error
  // instead.
  bool configFor[2] = {true, false};
  short rate = 60;
  const char* resources = "Xft.antialias:\t1\nXft.dpi:\t144\n";
  int formats = 2;                               // of g_formats; none listed when negative
  int libraries = 0, displays = 0, configs = 0;  // open now
  // The error handler now installed. Reset makes it the address of g_x, a mark for libX11's own
  // handler that is compared but must not be called.
  void* handler = nullptr;
};
// Global, because the fakes are plain functions behind C function pointers and can carry no state
// of their own.
FakeX g_x;
int g_display, g_config, g_x11, g_xrandr;  // their addresses stand for them
// Laid out as Xlib's XPixmapFormatValues, three ints in this order, since the caller reads the
// array through that layout.
struct PixmapFormat {
  int depth, bitsPerPixel, scanlinePad;
};
// The order matters: with `formats` at 1 only the entry for depth 1 is listed, and the screens'
// depth of 24 finds no match.
PixmapFormat g_formats[] = {{1, 1, 32}, {24, 32, 32}};

// Any name but libX11's is taken for libXrandr. Only a successful load is counted, so a matching
// number of Close calls brings the count back to 0.
void* Open(const char* name, int) {
  const bool x11 = strcmp(name, "libX11.so.6") == 0;
  if (!(x11 ? g_x.x11 : g_x.xrandr)) return nullptr;
  ++g_x.libraries;
  return x11 ? static_cast<void*>(&g_x11) : &g_xrandr;
}
int Close(void*) { return --g_x.libraries, 0; }
char* Error() { return const_cast<char*>(g_x.loaderError); }

// The fake functions by name, built once. They read g_x when they are called, so a test can change
// the answers without building the map again. The unary + turns each lambda into a plain function
// pointer, which the cast needs. The caller casts the address back, so parameters and return type
// must fit the real function's.
const std::map<std::string, void*>& Functions() {
  static const std::map<std::string, void*> functions = {
      {"XOpenDisplay", reinterpret_cast<void*>(+[](const char*) -> void* {
         return g_x.opens ? (++g_x.displays, &g_display) : nullptr;
       })},
      {"XCloseDisplay", reinterpret_cast<void*>(+[](void*) { return --g_x.displays, 0; })},
      {"XScreenCount", reinterpret_cast<void*>(+[](void*) { return g_x.screens; })},
      {"XDefaultScreen", reinterpret_cast<void*>(+[](void*) { return 0; })},
      {"XDisplayWidth", reinterpret_cast<void*>(+[](void*, int s) { return g_x.width[s]; })},
      {"XDisplayHeight", reinterpret_cast<void*>(+[](void*, int s) { return g_x.height[s]; })},
      {"XDisplayWidthMM", reinterpret_cast<void*>(+[](void*, int s) { return g_x.widthMM[s]; })},
      {"XDefaultDepth", reinterpret_cast<void*>(+[](void*, int) { return 24; })},
      {"XRootWindow",
       reinterpret_cast<void*>(+[](void*, int s) { return static_cast<unsigned long>(100 + s); })},
      {"XListPixmapFormats", reinterpret_cast<void*>(+[](void*, int* count) -> void* {
         *count = g_x.formats < 0 ? 0 : g_x.formats;
         return g_x.formats < 0 ? nullptr : g_formats;
       })},
      {"XFree", reinterpret_cast<void*>(+[](void*) { return 0; })},
      {"XResourceManagerString",
       reinterpret_cast<void*>(+[](void*) { return const_cast<char*>(g_x.resources); })},
      {"XSetErrorHandler", reinterpret_cast<void*>(+[](void* handler) {
         // Like the real XSetErrorHandler, it hands back the handler it replaces. The code under
         // test needs that value to put the old one back, which ExpectNothingLeft checks.
         void* previous = g_x.handler;
         g_x.handler = handler;
         return previous;
       })},
      {"XRRQueryExtension",
       reinterpret_cast<void*>(+[](void*, int*, int*) { return g_x.randr ? 1 : 0; })},
      {"XRRGetScreenInfo",
       reinterpret_cast<void*>(+[](void* display, unsigned long window) -> void* {
         // XRootWindow gave screen s the window 100 + s, so window 101 leads back to index 1. Only
         // a configuration that is given out is counted, to be matched by XRRFreeScreenConfigInfo.
         if (g_x.configFor[window - 100]) return ++g_x.configs, &g_config;
         // The server answers with a protocol error, which libX11 hands to
         // the error handler; its own would end the process.
         if (g_x.handler == &g_x) {
           ADD_FAILURE() << "a protocol error met by libX11's own handler";
         } else {
           using Handler = int (*)(void*, void*);
           // The handler gets no error event, so it must not read one, and it has to return for
           // the query to go on.
           EXPECT_EQ(reinterpret_cast<Handler>(g_x.handler)(display, nullptr), 0);
         }
         return nullptr;
       })},
      {"XRRConfigCurrentRate", reinterpret_cast<void*>(+[](void*) { return g_x.rate; })},
      {"XRRFreeScreenConfigInfo", reinterpret_cast<void*>(+[](void*) { --g_x.configs; })},
  };
  return functions;
}

// The library handle is ignored: a name is found whichever library is asked. A name that is
// lacking or not in the map gives null, as dlsym does.
void* Symbol(void*, const char* name) {
  if (g_x.lacking.count(name) != 0) return nullptr;
  const auto found = Functions().find(name);
  return found == Functions().end() ? nullptr : found->second;
}

class XDisplaysTest : public testing::Test {
 protected:
  // The value is copied before Reset changes the variable, as setenv may invalidate the pointer
  // that getenv returned. The flag keeps an unset DISPLAY apart from an empty one.
  XDisplaysTest() {
    const char* display = getenv("DISPLAY");
    hadDisplay_ = display != nullptr;
    if (hadDisplay_) display_ = display;
  }
  void SetUp() override { Reset(); }
  // The fakes as they start: a display :9 with two screens.
  void Reset() {
    setenv("DISPLAY", ":9", 1);
    // This also clears the counts of what is open, so a loop has to call ExpectNothingLeft before
    // the next Reset to see what a case left behind.
    g_x = FakeX();
    g_x.handler = &g_x;  // libX11's own handler
    Posix().dlopen = Open;
    Posix().dlclose = Close;
    Posix().dlerror = Error;
    Posix().dlsym = Symbol;
  }
  void TearDown() override {
    if (hadDisplay_)
      setenv("DISPLAY", display_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  // What was opened is closed, and libX11's error handler is its own again.
  void ExpectNothingLeft() {
    EXPECT_EQ(g_x.libraries, 0);
    EXPECT_EQ(g_x.displays, 0);
    EXPECT_EQ(g_x.configs, 0);
    EXPECT_EQ(g_x.handler, &g_x);
  }
  ScopedPosixCalls calls_;
  bool hadDisplay_ = false;
  std::string display_;
};

TEST_F(XDisplaysTest, EachFailureSaysWhyAndLeavesNothingOpen) {
  struct Case {
    const char* name;
    // Called after Reset, so each case differs from the working display in just what it spoils.
    void (*spoil)();
    const char* why;
  };
  const Case cases[] = {
      {"no DISPLAY", [] { unsetenv("DISPLAY"); }, "no X display (DISPLAY is not set)"},
      {"an empty DISPLAY", [] { setenv("DISPLAY", "", 1); }, "no X display (DISPLAY is not set)"},
      {"no libX11", [] { g_x.x11 = false; },
       "cannot load libX11.so.6: libX11.so.6: cannot open shared object file"},
      {"no libX11, no words from the loader",
       [] {
         g_x.x11 = false;
         g_x.loaderError = nullptr;
       },
       "cannot load libX11.so.6: the loader does not say why"},
      {"a libX11 without XFree", [] { g_x.lacking = {"XFree"}; },
       "libX11.so.6 lacks functions zninfo needs"},
      {"a display that does not open", [] { g_x.opens = false; }, "cannot open the X display :9"},
  };
  // The later cases fail with something already open: without XFree, libX11 is loaded and must be
  // closed again, though no display was opened.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.spoil();
    const DisplayList list = XDisplays();
    EXPECT_FALSE(list.listed);
    EXPECT_EQ(list.why, c.why);
    EXPECT_TRUE(list.displays.empty());
    ExpectNothingLeft();
  }
}

TEST_F(XDisplaysTest, ListsEachScreenWithItsModeRateAndDensity) {
  DisplayList list = XDisplays();
  ASSERT_TRUE(list.listed) << list.why;
  EXPECT_EQ(list.source, "the X display :9, RandR");
  ASSERT_EQ(list.displays.size(), 2u);
  const DisplayFacts& first = list.displays[0];
  EXPECT_EQ(first.name, ":9 screen 0");
  EXPECT_TRUE(first.primary);
  EXPECT_EQ(first.width, 2560u);
  EXPECT_EQ(first.height, 1440u);
  EXPECT_EQ(first.bitsPerPixel, 32u);  // depth 24 in 32-bit pixels
  EXPECT_EQ(first.refreshHz, 60u);
  EXPECT_EQ(first.modeWhy, "");
  // From the second line of the resources, so the search has to go past Xft.antialias. The size in
  // millimetres would have given 109.
  EXPECT_EQ(first.dpi, 144u);
  EXPECT_EQ(first.dpiSource, "the X resource Xft.dpi");
  const DisplayFacts& second = list.displays[1];
  EXPECT_FALSE(second.primary);
  EXPECT_EQ(second.refreshHz, 0u);
  // The protocol error on this screen costs only its rate; the screen is still listed, and the
  // error does not spoil the first one.
  EXPECT_EQ(second.modeWhy, "the X server gives no refresh rate for the screen");
  ExpectNothingLeft();

  // Without Xft.dpi: the density of the size in millimetres, or none.
  g_x.resources = "Xft.antialias:\t1\n";
  list = XDisplays();
  ASSERT_EQ(list.displays.size(), 2u);
  // 2560 * 25.4 / 597 is 108.9, so the density is rounded to the nearest whole number; cutting it
  // off would give 108.
  EXPECT_EQ(list.displays[0].dpi, 109u);  // 2560 pixels across 597 mm
  EXPECT_EQ(list.displays[0].dpiSource,
            "no Xft.dpi is set: the density of the screen's size in millimetres");
  // A width of 0 mm has to be caught before the division, and it is told as a reason instead of a
  // density.
  EXPECT_FALSE(list.displays[1].dpiKnown);
  EXPECT_EQ(list.displays[1].dpiWhy, "the X server gives no physical size for the screen");
  // XResourceManagerString returns null when the server holds no resources, which must count as no
  // Xft.dpi.
  g_x.resources = nullptr;
  EXPECT_EQ(XDisplays().displays[0].dpi, 109u);
  ExpectNothingLeft();
}

TEST_F(XDisplaysTest, WithoutRandRThereIsNoRateAndTheRestStillHolds) {
  // Three ways to be without RandR: the library does not load, it lacks a function, or the server
  // lacks the extension. All end in the same source and reason. The + gives the lambdas one common
  // pointer type, which the list needs.
  for (void (*spoil)() : {+[] { g_x.xrandr = false; }, +[] { g_x.lacking = {"XRRGetScreenInfo"}; },
                          +[] { g_x.randr = false; }}) {
    Reset();
    spoil();
    const DisplayList list = XDisplays();
    ASSERT_TRUE(list.listed);
    EXPECT_EQ(list.source, "the X display :9");
    ASSERT_EQ(list.displays.size(), 2u);
    EXPECT_EQ(list.displays[0].refreshHz, 0u);
    EXPECT_EQ(list.displays[0].modeWhy,
              "no refresh rate: the X server or libXrandr.so.2 lacks RandR");
    EXPECT_EQ(list.displays[0].width, 2560u);
    ExpectNothingLeft();
  }
}

TEST_F(XDisplaysTest, ALibraryLackingAnyOneFunctionIsNamedOrDoneWithout) {
  // Goes through the same map that Symbol searches, so a function added there is tried here too.
  // The name's prefix decides what is expected: without XRR it counts as libX11's, and its lack
  // must fail the whole listing.
  for (const auto& [name, function] : Functions()) {
    SCOPED_TRACE(name);
    Reset();
    g_x.lacking = {name};
    const DisplayList list = XDisplays();
    if (name.compare(0, 3, "XRR") != 0) {
      EXPECT_FALSE(list.listed);
      EXPECT_EQ(list.why, "libX11.so.6 lacks functions zninfo needs");
    } else {
      // libXrandr's: the screens without their rate.
      ASSERT_TRUE(list.listed);
      EXPECT_EQ(list.source, "the X display :9");
      ASSERT_EQ(list.displays.size(), 2u);
      EXPECT_EQ(list.displays[0].refreshHz, 0u);
      EXPECT_EQ(list.displays[0].height, 1440u);
    }
    ExpectNothingLeft();
  }
}

TEST_F(XDisplaysTest, PixelSizeAndDensityFromWhatTheServerHas) {
  // No pixmap format of the screen's depth, or none listed: the depth itself.
  for (const int formats : {1, -1}) {
    Reset();
    g_x.formats = formats;
    const DisplayList list = XDisplays();
    ASSERT_EQ(list.displays.size(), 2u);
    EXPECT_EQ(list.displays[0].bitsPerPixel, 24u);
  }
  // An Xft.dpi that is no density: the screen's size in millimetres.
  for (const char* resources : {"Xft.dpi:\t0\n", "Xft.dpi: none\n", "Xft.dpi:"}) {
    SCOPED_TRACE(resources);
    Reset();
    g_x.resources = resources;
    const DisplayList list = XDisplays();
    ASSERT_EQ(list.displays.size(), 2u);
    EXPECT_EQ(list.displays[0].dpi, 109u);
    EXPECT_EQ(list.displays[0].dpiSource,
              "Xft.dpi is no density: the density of the screen's size in millimetres");
  }
  ExpectNothingLeft();
}

}  // namespace
}  // namespace zn::zninfo
