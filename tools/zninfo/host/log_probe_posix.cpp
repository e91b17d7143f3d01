// log_probe_posix.cpp - whether another process holds a log file, on Linux:
// the kernel's list of locks.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/host/host.h"

namespace zn::zninfo {

// The library holds its log file with an exclusive flock, which the kernel
// lists in /proc/locks as "FLOCK ... <pid> <major>:<minor>:<inode> ...", the
// device numbers in hexadecimal. Reading that list takes no lock of its own,
// so a process that starts meanwhile still gets the file.
LogFileAccess ProbeLogFile(const std::string& path, std::string* why) {
  struct stat file;
  if (Posix().stat(path.c_str(), &file) != 0)
    return *why = LastSystemError(), LogFileAccess::kCannotOpen;
  if (!S_ISREG(file.st_mode)) return *why = "it is not a plain file", LogFileAccess::kCannotOpen;
  std::ifstream locks(Posix().locks);
  if (!locks) {
    *why = std::string("the kernel's list of locks (") + Posix().locks +
           ") cannot be read: " + LastSystemError();
    return LogFileAccess::kUnknown;
  }
  const pid_t self = getpid();
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, device;
    long long pid = 0;
    // Waiting requests are listed as "N: -> FLOCK ...": they hold nothing.
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> device) || pid == self) continue;
    unsigned lockMajor = 0, lockMinor = 0;
    unsigned long long inode = 0;
    if (sscanf(device.c_str(), "%x:%x:%llu", &lockMajor, &lockMinor, &inode) != 3) continue;
    if (lockMajor == major(file.st_dev) && lockMinor == minor(file.st_dev) &&
        inode == static_cast<unsigned long long>(file.st_ino))
      return LogFileAccess::kHeld;
  }
  // Root opens any file; anyone else needs the permission the library asks for.
  if (Posix().faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
    return *why = LastSystemError(), LogFileAccess::kCannotOpen;
  return LogFileAccess::kFree;
}

}  // namespace zn::zninfo
