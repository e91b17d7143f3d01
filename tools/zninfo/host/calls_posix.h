// calls_posix.h - the system functions that the Linux halves of zninfo's
// host layer call (host_posix.cpp, log_probe_posix.cpp) and the machine
// halves' (machine/displays_posix.cpp, gl_context_egl.cpp, adapters_posix.cpp,
// identity_posix.cpp, processor_memory_locale_posix.cpp, system_info_posix.cpp),
// as a table that a test may swap, so that each failure branch runs: the
// stream capture, zninfo's own writes to its standard output and error, the
// library's loading, the kernel's list of locks, libX11 and what the X server
// answers, libEGL and each step of a context's set-up, the DRM folder and
// os-release, the user's and the machine's names.
//
// Included by those files and by their tests only. A test swaps entries
// through ScopedPosixCalls, which puts the real ones back when it goes.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_CALLS_POSIX_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_CALLS_POSIX_H

#include <netdb.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace zn::zninfo {

struct PosixCalls {
  FILE* (*tmpfile)();
  int (*dup)(int fd);
  int (*dup2)(int from, int to);
  ssize_t (*write)(int fd, const void* data, size_t size);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*access)(const char* path, int mode);
  void* (*dlopen)(const char* file, int flags);
  char* (*dlerror)();
  int (*dlinfo)(void* library, int request, void* answer);
  void* (*dlsym)(void* library, const char* name);
  int (*dlclose)(void* library);
  passwd* (*getpwuid)(uid_t user);
  int (*gethostname)(char* name, size_t size);
  int (*getaddrinfo)(const char* host, const char* service, const addrinfo* hints,
                     addrinfo** found);
  void (*freeaddrinfo)(addrinfo* found);
  int (*stat)(const char* path, struct stat* status);
  int (*faccessat)(int folder, const char* path, int mode, int flags);
  long (*sysconf)(int name);
  const char* locks;    // the kernel's list of locks, "/proc/locks"
  const char* meminfo;  // the kernel's memory figures, "/proc/meminfo"
  // The machine's facts (machine/adapters_posix.cpp, system_info_posix.cpp).
  const char* drm = "/sys/class/drm";         // the kernel's DRM cards
  const char* osRelease = "/etc/os-release";  // the distribution's name
};

// The table the host layer calls through: the system's own functions unless
// a test has swapped some.
PosixCalls& Posix();

class ScopedPosixCalls {
 public:
  ScopedPosixCalls() : saved_(Posix()) {}
  ~ScopedPosixCalls() { Posix() = saved_; }
  ScopedPosixCalls(const ScopedPosixCalls&) = delete;
  ScopedPosixCalls& operator=(const ScopedPosixCalls&) = delete;

 private:
  PosixCalls saved_;
};

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_CALLS_POSIX_H
