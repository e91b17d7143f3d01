// gl_details.h - what a current OpenGL context tells beside its three texts:
// its profile and its extensions. Shared by the WGL and the EGL context, which
// hand in the functions they found.

#ifndef ZNUTILS_TOOLS_ZNINFO_MACHINE_GL_DETAILS_H
#define ZNUTILS_TOOLS_ZNINFO_MACHINE_GL_DETAILS_H

#include <string>

#include "zninfo/machine/gl_context.h"

namespace zn::zninfo {

// The few entry points the details need. On 64-bit Windows, OpenGL's
// APIENTRY is the one calling convention there is.
struct GlFunctions {
  const unsigned char* (*getString)(unsigned name) = nullptr;
  void (*getIntegerv)(unsigned name, int* value) = nullptr;
  const unsigned char* (*getStringi)(unsigned name, unsigned index) = nullptr;  // OpenGL 3.0
};

// Fills `texts`'s profile and extensions from the current context; its
// version text must be read already.
void ReadContextDetails(const GlFunctions& gl, DriverTexts* texts);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_MACHINE_GL_DETAILS_H
