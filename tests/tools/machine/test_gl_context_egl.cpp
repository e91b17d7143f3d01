// test_gl_context_egl.cpp - the EGL context of "zninfo gpu" with libEGL and
// its driver faked through the host layer's call table: each step of the
// set-up failing says which step and EGL's error code, on the X display and
// on the surfaceless platform in turn, and whatever was made is released
// again; when a step works the three texts and the details are read.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/gl_context.h"

namespace zn::zninfo {
namespace {

// What the fake libEGL and its driver answer, and what is made now.
struct FakeEgl {
  bool loads = true;
  // Null here makes the fake dlerror answer null, the case in which the reason has to say that the
  // loader gave none.
  const char* loaderError =
      "libEGL.so.1: cannot open shared object file: No such file or directory";
  std::set<std::string> lacking;  // what neither dlsym nor eglGetProcAddress finds
  const char* clientExtensions = "EGL_EXT_platform_base EGL_MESA_platform_surfaceless";
  // The steps that fail on the X display and on the surfaceless one.
  std::set<std::string> x11Fails, surfacelessFails;
  // How many configurations exist. With 0 eglChooseConfig still succeeds but counts none, which is
  // a different path from the call itself failing.
  int configs = 1;
  const char* vendor = "Mesa";
  const char* version = "4.6 (Core Profile) Mesa 22.3.6";
  // Holds the code of the last failed step until GetError reads it and sets it back to
  // EGL_SUCCESS.
  EGLint error = EGL_SUCCESS;
  // Counts of what is alive: the make functions add one and the release functions take one away. A
  // leak ends above 0 and a double release below it, so comparing with 0 catches both.
  int initialised = 0, contexts = 0, surfaces = 0;
  bool current = false;
};
// EGL's functions have no parameter for user data, so the fakes share this one global. Reset
// replaces it whole, counts included.
FakeEgl g_egl;
int g_library, g_x11, g_surfaceless, g_config, g_context,
    g_surface;  // their addresses stand for them

// Answers whether this step is set to fail on this display, and records the error only if so. A
// display other than the X one, even a null one, is looked up in the surfaceless set.
bool Fails(EGLDisplay display, const char* step, EGLint error) {
  const std::set<std::string>& failing =
      display == &g_x11 ? g_egl.x11Fails : g_egl.surfacelessFails;
  if (failing.count(step) == 0) return false;
  g_egl.error = error;
  return true;
}
// eglBindAPI and eglMakeCurrent(no context) name no display: the one in use.
EGLDisplay g_using = nullptr;

EGLDisplay GetDisplay(EGLNativeDisplayType) {
  return Fails(&g_x11, "display", 0) ? EGL_NO_DISPLAY : &g_x11;
}
// The expectations pin how the platform is asked for: the surfaceless one, with the default native
// display and no attributes. "display" fails with error 0, since the expected text for it, "no
// display", shows no code.
EGLDisplay GetPlatformDisplay(EGLenum platform, void* native, const EGLint* attributes) {
  EXPECT_EQ(platform, static_cast<EGLenum>(EGL_PLATFORM_SURFACELESS_MESA));
  EXPECT_EQ(native, EGL_DEFAULT_DISPLAY);
  EXPECT_EQ(attributes, nullptr);
  return Fails(&g_surfaceless, "display", 0) ? EGL_NO_DISPLAY : &g_surfaceless;
}
EGLBoolean Initialize(EGLDisplay display, EGLint* major, EGLint* minor) {
  if (Fails(display, "eglInitialize", EGL_NOT_INITIALIZED)) return EGL_FALSE;
  // Set only after a successful initialise, so that BindApi, which gets no display, looks in the
  // right set of failures. When both platforms are tried in one run, the second initialise moves
  // it from the X display to the surfaceless one.
  g_using = display;
  *major = 1, *minor = 5;
  return ++g_egl.initialised, EGL_TRUE;
}
EGLBoolean Terminate(EGLDisplay) { return --g_egl.initialised, EGL_TRUE; }
// Asking with EGL_NO_DISPLAY means the client extensions, which are known before a display is
// made. A null answer is what an EGL without client extensions gives.
const char* QueryString(EGLDisplay display, EGLint name) {
  EXPECT_EQ(display, EGL_NO_DISPLAY);
  EXPECT_EQ(name, EGL_EXTENSIONS);
  return g_egl.clientExtensions;
}
EGLBoolean BindApi(EGLenum api) {
  EXPECT_EQ(api, static_cast<EGLenum>(EGL_OPENGL_API));
  return Fails(g_using, "eglBindAPI", EGL_BAD_PARAMETER) ? EGL_FALSE : EGL_TRUE;
}
EGLBoolean ChooseConfig(EGLDisplay display, const EGLint*, EGLConfig* configs, EGLint size,
                        EGLint* count) {
  // The code recorded here appears in no expected text: a failed call and a count of 0 both read
  // "no EGL configuration renders desktop OpenGL".
  if (Fails(display, "eglChooseConfig", EGL_BAD_ATTRIBUTE)) return EGL_FALSE;
  *count = g_egl.configs < size ? g_egl.configs : size;
  // The count is capped at the caller's array size, and the array is written only when the count
  // is above 0. With configs = 1 and size = 1 the count is 1 and configs[0] is filled; with
  // configs = 0 the array stays as the caller left it.
  if (*count > 0) configs[0] = &g_config;
  return EGL_TRUE;
}
// The configuration must be the one ChooseConfig handed out. The count rises only on success, so a
// failed creation followed by a destroy would leave it at -1.
EGLContext CreateContext(EGLDisplay display, EGLConfig config, EGLContext, const EGLint*) {
  EXPECT_EQ(config, &g_config);
  if (Fails(display, "eglCreateContext", EGL_BAD_MATCH)) return EGL_NO_CONTEXT;
  return ++g_egl.contexts, &g_context;
}
EGLBoolean DestroyContext(EGLDisplay, EGLContext context) {
  EXPECT_EQ(context, &g_context);
  return --g_egl.contexts, EGL_TRUE;
}
EGLSurface CreatePbuffer(EGLDisplay display, EGLConfig, const EGLint*) {
  if (Fails(display, "eglCreatePbufferSurface", EGL_BAD_ALLOC)) return EGL_NO_SURFACE;
  return ++g_egl.surfaces, &g_surface;
}
EGLBoolean DestroySurface(EGLDisplay, EGLSurface surface) {
  EXPECT_EQ(surface, &g_surface);
  return --g_egl.surfaces, EGL_TRUE;
}
EGLBoolean MakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface, EGLContext context) {
  // Releasing comes before the check for failure, so it works even where "eglMakeCurrent" is set
  // to fail, and it needs no surface.
  if (context == EGL_NO_CONTEXT) return g_egl.current = false, EGL_TRUE;
  EXPECT_EQ(draw, &g_surface);
  if (Fails(display, "eglMakeCurrent", EGL_BAD_ACCESS)) return EGL_FALSE;
  return g_egl.current = true, EGL_TRUE;
}
// Reading clears the error, as the real eglGetError does. After a failed eglInitialize the first
// call gives 0x3001 and a second one gives EGL_SUCCESS, so the code has to be kept from the first
// read.
EGLint GetError() {
  const EGLint error = g_egl.error;
  g_egl.error = EGL_SUCCESS;
  return error;
}

// The context's own functions, for the current context only.
const unsigned char* GlGetString(unsigned name) {
  // A GL function may be called only while its context is current, so reading the texts after the
  // release fails here.
  EXPECT_TRUE(g_egl.current);
  const char* text = name == 0x1F00   ? g_egl.vendor
                     : name == 0x1F01 ? "llvmpipe (LLVM 15.0.6, 256 bits)"
                     : name == 0x1F02 ? g_egl.version
                                      : nullptr;
  return reinterpret_cast<const unsigned char*>(text);
}
// Other names leave the value untouched, so the caller sees whatever it put there beforehand. The
// context flags are one such name: the expected profile is plain "core".
void GlGetIntegerv(unsigned name, int* value) {
  if (name == 0x821D) *value = 2;  // GL_NUM_EXTENSIONS
  if (name == 0x9126) *value = 1;  // the core profile
}
const unsigned char* GlGetStringi(unsigned, unsigned index) {
  return reinterpret_cast<const unsigned char*>(index == 0 ? "GL_ARB_debug_output"
                                                           : "GL_KHR_debug");
}

// The lookup behind both dlsym and eglGetProcAddress. The lacking set is asked first, so one entry
// there hides a name from both ways of finding it.
void* Found(const std::map<std::string, void*>& functions, const char* name) {
  if (g_egl.lacking.count(name) != 0) return nullptr;
  const auto found = functions.find(name);
  return found == functions.end() ? nullptr : found->second;
}
// These functions are not among Exports, so dlsym does not find them and they can be reached only
// through here.
__eglMustCastToProperFunctionPointerType GetProcAddress(const char* name) {
  static const std::map<std::string, void*> functions = {
      {"eglGetPlatformDisplayEXT", reinterpret_cast<void*>(GetPlatformDisplay)},
      {"glGetString", reinterpret_cast<void*>(GlGetString)},
      {"glGetIntegerv", reinterpret_cast<void*>(GlGetIntegerv)},
      {"glGetStringi", reinterpret_cast<void*>(GlGetStringi)},
  };
  return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(Found(functions, name));
}
// What dlsym finds in the fake library. The first test also walks this map and expects the lack of
// any one entry to be fatal, so a function that zninfo can do without does not belong here.
const std::map<std::string, void*>& Exports() {
  static const std::map<std::string, void*> exports = {
      {"eglGetProcAddress", reinterpret_cast<void*>(GetProcAddress)},
      {"eglGetDisplay", reinterpret_cast<void*>(GetDisplay)},
      {"eglInitialize", reinterpret_cast<void*>(Initialize)},
      {"eglTerminate", reinterpret_cast<void*>(Terminate)},
      {"eglQueryString", reinterpret_cast<void*>(QueryString)},
      {"eglBindAPI", reinterpret_cast<void*>(BindApi)},
      {"eglChooseConfig", reinterpret_cast<void*>(ChooseConfig)},
      {"eglCreateContext", reinterpret_cast<void*>(CreateContext)},
      {"eglDestroyContext", reinterpret_cast<void*>(DestroyContext)},
      {"eglCreatePbufferSurface", reinterpret_cast<void*>(CreatePbuffer)},
      {"eglDestroySurface", reinterpret_cast<void*>(DestroySurface)},
      {"eglMakeCurrent", reinterpret_cast<void*>(MakeCurrent)},
      {"eglGetError", reinterpret_cast<void*>(GetError)},
  };
  return exports;
}

class EglContext : public testing::Test {
 protected:
  // Runs before SetUp, whose Reset unsets DISPLAY. The value is copied into a string because a
  // later setenv or unsetenv may invalidate what getenv returned.
  EglContext() {
    if (const char* display = getenv("DISPLAY")) display_ = display;
  }
  void SetUp() override { Reset(); }
  // The optional tells an unset DISPLAY from an empty one: an empty value is put back as empty,
  // not removed.
  void TearDown() override {
    if (display_)
      setenv("DISPLAY", display_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  // The fakes as they start: no X display, a surfaceless platform that works.
  static void Reset() {
    unsetenv("DISPLAY");
    // This also zeroes the counts, so ExpectNothingLeft has to come before the next Reset or a
    // leak goes unseen.
    g_egl = FakeEgl();
    g_using = nullptr;
    // The table holds plain function pointers, so these lambdas can capture nothing and read the
    // globals instead.
    Posix().dlopen = [](const char* name, int) -> void* {
      EXPECT_STREQ(name, "libEGL.so.1");
      return g_egl.loads ? &g_library : nullptr;
    };
    Posix().dlerror = [] { return const_cast<char*>(g_egl.loaderError); };
    Posix().dlsym = [](void* library, const char* name) {
      EXPECT_EQ(library, &g_library);
      return Found(Exports(), name);
    };
  }
  // Every display made ready is terminated, every context and surface
  // destroyed, and no context is left current.
  static void ExpectNothingLeft() {
    EXPECT_EQ(g_egl.initialised, 0);
    EXPECT_EQ(g_egl.contexts, 0);
    EXPECT_EQ(g_egl.surfaces, 0);
    EXPECT_FALSE(g_egl.current);
  }
  ScopedPosixCalls calls_;
  std::optional<std::string> display_;
};

TEST_F(EglContext, ALibEglThatCannotServeSaysWhy) {
  struct Case {
    const char* name;
    void (*spoil)();
    const char* why;
  };
  const Case cases[] = {
      {"no libEGL", [] { g_egl.loads = false; },
       "cannot load libEGL.so.1: libEGL.so.1: cannot open shared object file: No such file or "
       "directory"},
      {"no libEGL, no words from the loader",
       [] {
         g_egl.loads = false;
         g_egl.loaderError = nullptr;
       },
       "cannot load libEGL.so.1: the loader does not say why"},
      {"no surfaceless platform in the client extensions",
       [] { g_egl.clientExtensions = "EGL_EXT_platform_base EGL_KHR_platform_x11"; },
       "no X display (DISPLAY is not set) and no surfaceless EGL platform"},
      {"only longer names that begin or end with the platform's",
       [] {
         g_egl.clientExtensions =
             "EGL_MESA_platform_surfaceless_2 XEGL_MESA_platform_surfaceless EGL_KHR_debug";
       },
       "no X display (DISPLAY is not set) and no surfaceless EGL platform"},
      {"no client extensions (EGL 1.4 without EGL_EXT_client_extensions)",
       [] { g_egl.clientExtensions = nullptr; },
       "no X display (DISPLAY is not set) and no surfaceless EGL platform"},
      {"no eglGetPlatformDisplayEXT", [] { g_egl.lacking = {"eglGetPlatformDisplayEXT"}; },
       "no X display (DISPLAY is not set) and no surfaceless EGL platform"},
      {"an empty DISPLAY, no surfaceless platform",
       [] {
         setenv("DISPLAY", "", 1);
         // An empty DISPLAY counts as unset. Were the X display tried after all, this failure
         // would put an "X11 display" part into the reason and the comparison would fail.
         g_egl.x11Fails = {"eglInitialize"};  // not tried
         g_egl.clientExtensions = "EGL_KHR_platform_x11";
       },
       "no X display (DISPLAY is not set) and no surfaceless EGL platform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Must follow Reset, which would otherwise undo what the case spoils.
    c.spoil();
    DriverTexts texts;
    std::string why;
    EXPECT_FALSE(ReadDriverTexts(&texts, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(texts.version, "");
    ExpectNothingLeft();
  }
  // Each function of EGL 1.4 that zninfo calls, missing in turn.
  for (const auto& [name, function] : Exports()) {
    SCOPED_TRACE(name);
    Reset();
    // Hides a single export from dlsym. The reason is the same whichever one is missing, so the
    // trace carries the name.
    g_egl.lacking = {name};
    DriverTexts texts;
    std::string why;
    EXPECT_FALSE(ReadDriverTexts(&texts, &why));
    EXPECT_EQ(why, "libEGL.so.1 lacks the EGL 1.4 functions");
  }
}

TEST_F(EglContext, EachStepFailingSaysWhichAndReleasesWhatWasMade) {
  struct Case {
    const char* step;
    // Null where the step's name is enough to make Fails answer true. Names such as "no
    // configuration" match no step, so those cases change the fake themselves.
    void (*spoil)();
    const char* why;
  };
  const Case cases[] = {
      {"display", nullptr, "no display"},
      {"eglInitialize", nullptr, "eglInitialize failed (EGL error 0x3001)"},
      {"eglBindAPI", nullptr,
       "eglBindAPI(EGL_OPENGL_API) failed (EGL error 0x300c): the driver has no desktop OpenGL"},
      {"eglChooseConfig", nullptr, "no EGL configuration renders desktop OpenGL"},
      {"no configuration", [] { g_egl.configs = 0; },
       "no EGL configuration renders desktop OpenGL"},
      {"eglCreateContext", nullptr, "eglCreateContext failed (EGL error 0x3009)"},
      {"eglCreatePbufferSurface", nullptr, "eglCreatePbufferSurface failed (EGL error 0x3003)"},
      {"eglMakeCurrent", nullptr, "eglMakeCurrent failed (EGL error 0x3002)"},
      {"no glGetString", [] { g_egl.lacking = {"glGetString"}; },
       "the context answers no GL_VERSION text"},
      {"no GL_VERSION", [] { g_egl.version = nullptr; }, "the context answers no GL_VERSION text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Reset();
    g_egl.surfacelessFails = {c.step};
    if (c.spoil != nullptr) c.spoil();
    DriverTexts texts;
    std::string why;
    EXPECT_FALSE(ReadDriverTexts(&texts, &why));
    EXPECT_EQ(why, std::string("surfaceless platform: ") + c.why);
    EXPECT_EQ(texts.api, "");
    EXPECT_EQ(texts.extensions.size(), 0u);
    ExpectNothingLeft();

    // On the X display first, and then on the surfaceless platform too.
    Reset();
    setenv("DISPLAY", ":9", 1);
    // Both platforms fail at the same step, so the reason joins two parts in the order tried, for
    // example "X11 display :9: no display; surfaceless platform: no display". The spoil that
    // follows acts on state both platforms share.
    g_egl.x11Fails = g_egl.surfacelessFails = {c.step};
    if (c.spoil != nullptr) c.spoil();
    // why still holds the text of the run before, so the exact comparison also shows that it is
    // replaced and not added to.
    EXPECT_FALSE(ReadDriverTexts(&texts, &why));
    EXPECT_EQ(why, std::string("X11 display :9: ") + c.why + "; surfaceless platform: " + c.why);
    ExpectNothingLeft();
  }
}

TEST_F(EglContext, ReadsTheTextsOnTheXDisplayOrElseOnNoSurface) {
  DriverTexts texts;
  std::string why;
  ASSERT_TRUE(ReadDriverTexts(&texts, &why)) << why;
  EXPECT_EQ(texts.api, "EGL, surfaceless");
  EXPECT_EQ(texts.vendor, "Mesa");
  EXPECT_EQ(texts.renderer, "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(texts.version, "4.6 (Core Profile) Mesa 22.3.6");
  EXPECT_EQ(texts.profile, "core");
  EXPECT_EQ(texts.extensions, (std::vector<std::string>{"GL_ARB_debug_output", "GL_KHR_debug"}));
  ExpectNothingLeft();

  // The platform's name found after a longer one that begins with it.
  Reset();
  // The first hit is only the start of a longer name, so the search has to go on to the next one
  // instead of giving up.
  g_egl.clientExtensions =
      "EGL_MESA_platform_surfaceless_2 EGL_MESA_platform_surfaceless EGL_KHR_platform_x11";
  EXPECT_TRUE(ReadDriverTexts(&texts, &why)) << why;

  setenv("DISPLAY", ":9", 1);
  // Emptied so that the vendor "Mesa" read earlier cannot pass for this run's answer; the expected
  // vendor is "".
  texts = DriverTexts();
  g_egl.vendor = nullptr;  // a driver that gives no vendor still gives its version
  ASSERT_TRUE(ReadDriverTexts(&texts, &why)) << why;
  EXPECT_EQ(texts.api, "EGL, X11");
  EXPECT_EQ(texts.vendor, "");
  EXPECT_EQ(texts.version, "4.6 (Core Profile) Mesa 22.3.6");
  ExpectNothingLeft();

  // An X display whose EGL cannot make the context: the surfaceless platform.
  g_egl.x11Fails = {"eglCreateContext"};
  texts = DriverTexts();
  ASSERT_TRUE(ReadDriverTexts(&texts, &why)) << why;
  EXPECT_EQ(texts.api, "EGL, surfaceless");
  ExpectNothingLeft();

  // An X display that fails, and no surfaceless platform to fall back on.
  g_egl.clientExtensions = "EGL_KHR_platform_x11";
  // x11Fails still holds from the step before. The surfaceless platform is not offered at all, so
  // the reason has the X display's part alone, with no second part after a semicolon.
  EXPECT_FALSE(ReadDriverTexts(&texts, &why));
  EXPECT_EQ(why, "X11 display :9: eglCreateContext failed (EGL error 0x3009)");
  ExpectNothingLeft();
}

}  // namespace
}  // namespace zn::zninfo
