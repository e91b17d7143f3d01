// gl_context_egl.cpp - an EGL context on Linux, on the X display or on Mesa's surfaceless platform.
//
// libEGL is loaded at run time, so that zninfo starts (and its other commands
// work) on a machine without OpenGL libraries; "zninfo gpu" then says so. It
// is loaded through the host layer's call table, which a test swaps for a
// libEGL of its own to make each step fail.

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/gl_context.h"
#include "zninfo/machine/gl_details.h"

#include "base/compiler.h"
#if defined(ZN_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace zn::zninfo {
namespace {

// Allocations made on this thread during the object's life are left out of the leak report. In a
// build without the leak checker it is empty and does nothing.
struct DriverAllocationsNotChecked {
#if defined(ZN_LEAK_CHECKED)
  DriverAllocationsNotChecked() { __lsan_disable(); }
  ~DriverAllocationsNotChecked() { __lsan_enable(); }
#endif
};

constexpr unsigned kGlVendor = 0x1F00, kGlRenderer = 0x1F01, kGlVersion = 0x1F02;
using GetStringFn = const unsigned char* (*)(unsigned);

// The EGL entry points, found by name in Open. There is no destructor, so the library stays loaded
// after the object is gone.
struct Egl {
  void* library = nullptr;
  PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
  PFNEGLGETDISPLAYPROC getDisplay = nullptr;
  // The one extension function here: it may be null after a successful Open, so test it before the
  // call.
  PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
  PFNEGLINITIALIZEPROC initialize = nullptr;
  PFNEGLTERMINATEPROC terminate = nullptr;
  PFNEGLQUERYSTRINGPROC queryString = nullptr;
  PFNEGLBINDAPIPROC bindApi = nullptr;
  PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
  PFNEGLCREATECONTEXTPROC createContext = nullptr;
  PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
  PFNEGLCREATEPBUFFERSURFACEPROC createPbuffer = nullptr;
  PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
  PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
  PFNEGLGETERRORPROC getError = nullptr;

  // Needs `library` to be open. As the pointer is cast to the type of the field, the name passed
  // must be the function that field is declared for.
  template <typename Fn>
  bool Load(Fn* fn, const char* name) {
    *fn = reinterpret_cast<Fn>(Posix().dlsym(library, name));
    return *fn != nullptr;
  }

  bool Open(std::string* why) {
    library = Posix().dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* error = Posix().dlerror();
      return *why = std::string("cannot load libEGL.so.1: ") +
                    (error != nullptr ? error : "the loader does not say why"),
             false;
    }
    // The chain stops at the first missing function. eglGetProcAddress has to be among those
    // found, since the next step calls it.
    const bool complete =
        Load(&getProcAddress, "eglGetProcAddress") && Load(&getDisplay, "eglGetDisplay") &&
        Load(&initialize, "eglInitialize") && Load(&terminate, "eglTerminate") &&
        Load(&queryString, "eglQueryString") && Load(&bindApi, "eglBindAPI") &&
        Load(&chooseConfig, "eglChooseConfig") && Load(&createContext, "eglCreateContext") &&
        Load(&destroyContext, "eglDestroyContext") &&
        Load(&createPbuffer, "eglCreatePbufferSurface") &&
        Load(&destroySurface, "eglDestroySurface") && Load(&makeCurrent, "eglMakeCurrent") &&
        Load(&getError, "eglGetError");
    if (!complete) return *why = "libEGL.so.1 lacks the EGL 1.4 functions", false;
    // An extension function need not be exported by the library, so it is asked for through EGL.
    // Its absence is no failure: only the surfaceless attempt needs it.
    getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        getProcAddress("eglGetPlatformDisplayEXT"));
    return true;
  }

  // Call it directly after the failed step: eglGetError tells about the latest EGL call on the
  // thread and resets the code. A code of 12289 reads "eglInitialize failed (EGL error 0x3001)".
  std::string Error(const char* what) const {
    char code[16];
    snprintf(code, sizeof(code), "0x%04x", static_cast<unsigned>(getError()));
    return std::string(what) + " failed (EGL error " + code + ")";
  }
};

// Matches whole names only. Looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the
// hit at 0 is followed by '_' and passed over, and the one at 19 ends the list and counts. A null
// list has no extensions.
bool HasExtension(const char* list, const char* name) {
  const size_t length = strlen(name);
  for (const char* at = list; at != nullptr && (at = strstr(at, name)) != nullptr; at += length)
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

// One display: initialised, a desktop OpenGL context made current, the three
// texts read, everything released again.
bool ReadFromDisplay(const Egl& egl, EGLDisplay display, DriverTexts* texts, std::string* why) {
  EGLint major = 0, minor = 0;
  // Callers pass on what EGL gave them untested, so a missing display is caught here. Until
  // eglInitialize succeeds there is nothing to release, hence the direct returns.
  if (display == EGL_NO_DISPLAY) return *why = "no display", false;
  if (!egl.initialize(display, &major, &minor)) return *why = egl.Error("eglInitialize"), false;

  // From here on there is one way out, through the releases at the end. The handles start as
  // "none", so only what was really made is destroyed.
  bool ok = false;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  // Both attributes must be named: by default eglChooseConfig looks for window surfaces and OpenGL
  // ES.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
  // Nothing is drawn; one pixel is enough for a surface to make the context current on.
  const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLConfig config = nullptr;
  // eglChooseConfig can succeed and still find no match, so the count is tested as well as the
  // result.
  EGLint configs = 0;
  // The API must be bound before the context is created, as EGL otherwise creates an OpenGL ES
  // one. The first step that fails writes the reason, and the later ones are not tried.
  if (!egl.bindApi(EGL_OPENGL_API)) {
    *why = egl.Error("eglBindAPI(EGL_OPENGL_API)") + ": the driver has no desktop OpenGL";
  } else if (!egl.chooseConfig(display, configAttributes, &config, 1, &configs) || configs == 0) {
    *why = "no EGL configuration renders desktop OpenGL";
  } else if ((context = egl.createContext(display, config, EGL_NO_CONTEXT, nullptr)) ==
             EGL_NO_CONTEXT) {
    *why = egl.Error("eglCreateContext");
  } else if ((surface = egl.createPbuffer(display, config, pbufferAttributes)) == EGL_NO_SURFACE) {
    *why = egl.Error("eglCreatePbufferSurface");
  } else if (!egl.makeCurrent(display, surface, surface, context)) {
    *why = egl.Error("eglMakeCurrent");
  } else {
    auto getString = reinterpret_cast<GetStringFn>(egl.getProcAddress("glGetString"));
    // Copies the text while the context is current; a missing function or a null answer becomes an
    // empty string.
    auto text = [&](unsigned name) {
      const unsigned char* value = getString != nullptr ? getString(name) : nullptr;
      return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    texts->vendor = text(kGlVendor);
    texts->renderer = text(kGlRenderer);
    texts->version = text(kGlVersion);
    // Only the version decides: an empty vendor or renderer text is passed on as it is.
    // ReadContextDetails parses the version, so it runs only when there is one.
    ok = !texts->version.empty();
    if (!ok) *why = "the context answers no GL_VERSION text";
    GlFunctions gl;
    gl.getString = getString;
    gl.getIntegerv =
        reinterpret_cast<decltype(gl.getIntegerv)>(egl.getProcAddress("glGetIntegerv"));
    gl.getStringi = reinterpret_cast<decltype(gl.getStringi)>(egl.getProcAddress("glGetStringi"));
    if (ok) ReadContextDetails(gl, texts);
    // A context that is still current is not really destroyed until it is let go, so this comes
    // before the releases.
    egl.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) egl.destroySurface(display, surface);
  if (context != EGL_NO_CONTEXT) egl.destroyContext(display, context);
  egl.terminate(display);
  return ok;
}

}  // namespace

// Tries the X display first and the surfaceless platform second. The first that answers sets
// `api`, and `why` is written only when neither does.
bool ReadDriverTexts(DriverTexts* texts, std::string* why) {
  // The driver keeps allocations of its own past eglTerminate; they are not
  // zninfo's to free, and a leak checker must not count them against it.
  [[maybe_unused]] const DriverAllocationsNotChecked driverAllocations;
  Egl egl;
  if (!egl.Open(why)) return false;

  // Collects the reason of each failed attempt, so that a failure on X is still told when the
  // surfaceless one fails too.
  std::string reasons;
  const char* x11 = getenv("DISPLAY");
  if (x11 != nullptr && x11[0] != '\0') {
    std::string reason;
    if (ReadFromDisplay(egl, egl.getDisplay(EGL_DEFAULT_DISPLAY), texts, &reason))
      return texts->api = "EGL, X11", true;
    reasons = std::string("X11 display ") + x11 + ": " + reason;
  }
  // Without a display, as on a build machine, Mesa renders on no surface at all.
  const char* clientExtensions = egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Both tests are needed: eglGetProcAddress may return a pointer for a function that the library
  // does not support, and only the extension list tells.
  if (egl.getPlatformDisplay != nullptr &&
      HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    std::string reason;
    const EGLDisplay surfaceless =
        egl.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (ReadFromDisplay(egl, surfaceless, texts, &reason))
      return texts->api = "EGL, surfaceless", true;
    reasons += (reasons.empty() ? "" : "; ") + std::string("surfaceless platform: ") + reason;
  }
  // Still empty only if neither attempt was made.
  if (reasons.empty())
    reasons = "no X display (DISPLAY is not set) and no surfaceless EGL platform";
  *why = reasons;
  return false;
}

}  // namespace zn::zninfo
