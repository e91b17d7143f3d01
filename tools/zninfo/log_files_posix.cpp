// log_files_posix.cpp - the log folder's listing and holders on Linux.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zninfo/log_files.h"

namespace zn::zninfo {
namespace {

std::string ErrorText(int code) {
  char buffer[256] = {};
  // The GNU strerror_r may answer a static text instead of filling the buffer.
  return strerror_r(code, buffer, sizeof(buffer));
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries, std::string* why) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    *why = ErrorText(errno);
    return false;
  }
  while (const dirent* entry = readdir(directory)) {
    struct stat info;
    const std::string path = folder + "/" + entry->d_name;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    entries->push_back({entry->d_name, static_cast<uint64_t>(info.st_size), true,
                        static_cast<int64_t>(info.st_mtime)});
  }
  closedir(directory);
  return true;
}

// The library holds its log file under an exclusive flock.
Holder ProbeHolder(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *why = ErrorText(errno);
    return Holder::kUnknown;
  }
  Holder holder = Holder::kNone;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    holder = errno == EWOULDBLOCK ? Holder::kProcess : Holder::kUnknown;
    *why = ErrorText(errno);
  }
  close(fd);
  return holder;
}

}  // namespace zn::zninfo
