// system_calls_posix.h - the system functions that the POSIX backend calls, as a table.
//
// The backend calls the system only through `g_systemCalls`, so that a test
// of the backend alone (tests/backend/) can put a failing function in one
// entry and run the branch that the real system takes only on a full disk,
// a file-size limit or a kernel that refuses. The table is the backend's own:
// hidden like the rest of the library, never exported, and read by no header
// outside this folder. An entry costs one load more than a direct call, next
// to a system call.

#ifndef ZNUTILS_PLATFORM_POSIX_SYSTEM_CALLS_POSIX_H
#define ZNUTILS_PLATFORM_POSIX_SYSTEM_CALLS_POSIX_H

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>

namespace zn::platform {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*fstat)(int fd, struct stat* info);
  int (*getFlags)(int fd);             // fcntl F_GETFL
  int (*setFlags)(int fd, int flags);  // fcntl F_SETFL
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t length);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*close)(int fd);
  int (*mkdir)(const char* path, mode_t mode);
  int (*uname)(struct utsname* names);
};

// The real functions, unless a test has swapped one.
extern SystemCalls g_systemCalls;

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_POSIX_SYSTEM_CALLS_POSIX_H
