// host.h - what zninfo needs from the operating system beyond the library's own platform layer.
//
// Each platform has its file (host_win32.cpp, host_posix.cpp); the build
// picks one.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_H

#include <string>

namespace zn::zninfo {

// The file that the library was loaded from; empty when the system cannot say.
std::string LoadedLibraryPath();

// With "gpu.console" set, the library opens a console of its own at load and
// points standard output at it, which would take zninfo's report away from
// the window it was started in. This gives the output back to the console of
// the parent process when there is one. Nothing to do on Linux.
void ReclaimParentConsole();

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_H
