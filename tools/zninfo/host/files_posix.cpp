// files_posix.cpp - the files that zninfo edits and reads, on Linux.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "zninfo/host/file_calls_posix.h"
#include "zninfo/host/files.h"

namespace zn::zninfo {

FileCalls g_fileCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, struct stat* info) { return ::fstat(fd, info); },
    [](const char* path, struct stat* info) { return ::stat(path, info); },
    [](const char* path, struct stat* info) { return ::lstat(path, info); },
    ::readlink,
    ::read,
    ::write,
    ::fsync,
    ::link,
    ::fchmod,
    ::fchown,
    ::fopen,
};

namespace {

bool Fail(FileError* error) {
  const int code = errno;
  if (error != nullptr) {
    error->code = static_cast<uint32_t>(code);
    // The GNU strerror_r may answer a static text instead of filling the buffer.
    const char* text = strerror_r(code, error->text, sizeof(error->text));
    if (text != error->text) snprintf(error->text, sizeof(error->text), "%s", text);
  }
  return false;
}

FileHandle FailedOpen(FileError* error) {
  Fail(error);
  return platform::kInvalidFile;
}

// What a path names that is not a file, in the words zninfo's readers use.
const char* KindOfEntry(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

FileHandle NotAFile(mode_t mode, FileError* error) {
  if (error != nullptr) {
    error->code = EINVAL;
    error->notAFile = true;
    snprintf(error->text, sizeof(error->text), "it is %s, not a file", KindOfEntry(mode));
  }
  return platform::kInvalidFile;
}

}  // namespace

// As the library opens its files: without waiting for a FIFO's writer or a
// terminal, and only a regular file, so that no reader of zninfo's waits
// for ever or reads a device without end.
// A socket or a terminal that refuses the open is named as what it is too.
FileHandle OpenForReadingShared(const char* path, FileError* error) {
  const int fd = g_fileCalls.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  struct stat info;
  if (fd < 0) {
    const int code = errno;
    if (g_fileCalls.stat(path, &info) == 0 && !S_ISREG(info.st_mode))
      return NotAFile(info.st_mode, error);
    errno = code;
    return FailedOpen(error);
  }
  if (g_fileCalls.fstat(fd, &info) != 0) {
    Fail(error);
    close(fd);
    return platform::kInvalidFile;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return NotAFile(info.st_mode, error);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Fail(error);
    close(fd);
    return platform::kInvalidFile;
  }
  return fd;
}

bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error) {
  ssize_t got;
  do {
    got = g_fileCalls.read(static_cast<int>(file), buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return Fail(error);
  *count = static_cast<uint32_t>(got);
  return true;
}

bool SeekTo(FileHandle file, uint64_t offset) {
  return lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool GetFileIdentity(FileHandle file, FileIdentity* identity) {
  struct stat info;
  if (g_fileCalls.fstat(static_cast<int>(file), &info) != 0) return false;
  identity->volume = static_cast<uint64_t>(info.st_dev);
  identity->file = static_cast<uint64_t>(info.st_ino);
  return true;
}

// Asked with the effective identity, as the open or mkdir would be: root
// passes mode bits, but not a read-only mount or an immutable folder.
bool MayWrite(const char* path, FileError* error) {
  struct stat info;
  if (g_fileCalls.stat(path, &info) != 0) return Fail(error);
  const int wanted = S_ISDIR(info.st_mode) ? W_OK | X_OK : R_OK | W_OK;
  if (faccessat(AT_FDCWD, path, wanted, AT_EACCESS) != 0) return Fail(error);
  return true;
}

FileHandle CreateNewFile(const char* path, FileError* error) {
  const int fd = g_fileCalls.open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return fd < 0 ? FailedOpen(error) : fd;
}

bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = g_fileCalls.write(static_cast<int>(file), next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return Fail(error);
    }
    next += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool FlushToDisk(FileHandle file, FileError* error) {
  if (g_fileCalls.fsync(static_cast<int>(file)) != 0) return Fail(error);
  return true;
}

// Without replacing, a hard link claims the name only when it is free; file
// systems without links fall back to a rename after a look.
// rename replaces the entry `to`, never what a link there names, and a
// read-only file as any other: whether that may happen is the caller's choice.
bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool /*evenReadOnly*/,
                  FileError* error) {
  if (!replaceExisting) {
    if (g_fileCalls.link(from, to) == 0) return RemoveFile(from, error);
    if (errno != EPERM && errno != ENOTSUP) return Fail(error);
    if (access(to, F_OK) == 0) {
      errno = EEXIST;
      return Fail(error);
    }
  }
  if (rename(from, to) != 0) return Fail(error);
  return true;
}

bool RemoveFile(const char* path, FileError* error) {
  if (unlink(path) != 0) return Fail(error);
  return true;
}

bool CreateFolder(const char* path, FileError* error) {
  if (mkdir(path, 0755) != 0) return Fail(error);
  return true;
}

bool RemoveEmptyFolder(const char* path, FileError* error) {
  if (rmdir(path) != 0) return Fail(error);
  return true;
}

// As the kernel follows them, but up to the file that does not exist yet,
// which a link may well name.
bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (g_fileCalls.lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      if (current.size() + 1 > size) {
        errno = ENAMETOOLONG;
        return Fail(error);
      }
      memcpy(buffer, current.c_str(), current.size() + 1);
      return true;
    }
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = g_fileCalls.readlink(current.c_str(), &target[0], target.size());
    if (length < 0) return Fail(error);
    target.resize(static_cast<size_t>(length));
    // A relative link names a file beside the link, not beside the process.
    const size_t slash = current.rfind('/');
    if (target.empty() || target[0] == '/' || slash == std::string::npos) {
      current = target;
    } else {
      current.resize(slash + 1);
      current += target;
    }
  }
  errno = ELOOP;
  return Fail(error);
}

bool IsLink(const char* path) {
  struct stat info;
  return g_fileCalls.lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsReadOnly(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && (info.st_mode & 0222) == 0;
}

namespace {

// The permissions open() gives a new file of 0644: the process's umask,
// read where reading it changes nothing (umask() sets it, for every thread).
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* status = g_fileCalls.fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    while (fgets(line, sizeof(line), status) != nullptr)
      if (sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value);
    fclose(status);
  }
  return 0644 & ~mask;
}

}  // namespace

// Set on the open file before the first byte is in it. The owner first:
// chown may clear the set-ID bits that chmod then restores.
bool TakeOverAccess(FileHandle file, const char* /*newFile*/, const char* oldFile,
                    FileError* error) {
  const int fd = static_cast<int>(file);
  struct stat old;
  if (oldFile == nullptr || g_fileCalls.stat(oldFile, &old) != 0) {
    if (oldFile != nullptr && errno != ENOENT) return Fail(error);
    if (g_fileCalls.fchmod(fd, NewFileMode()) != 0) return Fail(error);
    return true;
  }
  struct stat now;
  if (g_fileCalls.fstat(fd, &now) != 0) return Fail(error);
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      g_fileCalls.fchown(fd, old.st_uid, old.st_gid) != 0)
    return Fail(error);
  if (g_fileCalls.fchmod(fd, old.st_mode & 07777) != 0) return Fail(error);
  return true;
}

}  // namespace zn::zninfo
