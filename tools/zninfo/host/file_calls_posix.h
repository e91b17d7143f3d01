// file_calls_posix.h - the system functions that zninfo's file calls make on Linux, as a table.
//
// files_posix.cpp calls these through `g_fileCalls`, so that a test of the
// host layer over the real system (tests/backend/) can put a failing
// function in one entry and run the branches that the system takes only on
// a full disk, a failing disk, an unreadable folder, a link it cannot read,
// a file system without hard links or an owner that may not be given. zninfo's own;
// nothing of the library sees it.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_FILE_CALLS_POSIX_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_FILE_CALLS_POSIX_H

#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace zn::zninfo {

struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*fstat)(int fd, struct stat* info);
  int (*stat)(const char* path, struct stat* info);
  int (*lstat)(const char* path, struct stat* info);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*link)(const char* from, const char* to);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  FILE* (*fopen)(const char* path, const char* mode);
};

// The real functions, unless a test has swapped one.
extern FileCalls g_fileCalls;

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_FILE_CALLS_POSIX_H
