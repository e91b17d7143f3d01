// gl_context.h - an OpenGL context made the way a rendering module makes one.
//
// "zninfo gpu" hands the library the texts of a real driver, as the rendering
// modules do at start-up. Windows uses WGL on a hidden window
// (gl_context_wgl.cpp); Linux uses EGL, on the X display when there is one,
// else on Mesa's surfaceless platform (gl_context_egl.cpp).

#ifndef ZNUTILS_TOOLS_ZNINFO_MACHINE_GL_CONTEXT_H
#define ZNUTILS_TOOLS_ZNINFO_MACHINE_GL_CONTEXT_H

#include <string>
#include <vector>

namespace zn::zninfo {

struct DriverTexts {
  std::string api;  // how the context was made: "WGL", "EGL, X11", "EGL, surfaceless"
  std::string vendor;
  std::string renderer;
  std::string version;
  // Beside the three texts (gl_details.cpp): "core", "compatibility", ...
  std::string profile;
  std::vector<std::string> extensions;
  std::string detailsWhy;  // why the profile or the extensions are missing
};

// Makes a context, reads GL_VENDOR, GL_RENDERER and GL_VERSION, and releases
// the context again. False, with the reason in `why`, when no context can be
// made.
bool ReadDriverTexts(DriverTexts* texts, std::string* why);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_MACHINE_GL_CONTEXT_H
