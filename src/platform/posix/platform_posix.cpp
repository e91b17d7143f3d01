// platform_posix.cpp - the POSIX backend of the platform layer.
//
// Gives the Linux build the same behaviour as the DLL where it matters to
// callers: the application-data folder is the XDG configuration folder, and a
// log file held open by one process cannot be opened for writing by another
// (an exclusive flock stands in for the Windows share mode).

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(zn::platform::Lock::storage),
              "Lock storage too small for a pthread mutex");

namespace zn::platform {

const char* const kBackendName = "posix";
const char kPathSeparator = '/';

namespace {

pthread_mutex_t* AsMutex(Lock* lock) { return reinterpret_cast<pthread_mutex_t*>(lock->storage); }

bool CopyText(const char* text, char* buffer, size_t size) {
  const size_t length = strlen(text);
  if (length + 1 > size) return false;
  memcpy(buffer, text, length + 1);
  return true;
}

FolderResult CopyFolder(const char* first, const char* second, char* buffer, size_t size) {
  const int length = snprintf(buffer, size, "%s%s", first, second);
  if (length < 0 || static_cast<size_t>(length) >= size) {
    buffer[0] = '\0';
    return FolderResult::kTooLong;
  }
  return FolderResult::kOk;
}

}  // namespace

size_t NativeLength(const char* utf8) { return strlen(utf8); }

// PATH_MAX bounds only what one call takes, not the paths a process may use.
size_t MaxPathLength() { return 0; }

void DisableThreadNotifications(void* /*module*/) {}

// XDG_CONFIG_HOME counts only as an absolute path, as the XDG rules say.
FolderResult GetAppDataFolder(char* buffer, size_t size) {
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return CopyFolder(config, "", buffer, size);
  const char* home = getenv("HOME");
  if (home == nullptr || home[0] == '\0') return FolderResult::kUnavailable;
  return CopyFolder(home, "/.config", buffer, size);
}

bool PathExists(const char* path) { return access(path, F_OK) == 0; }

bool MakeDirectory(const char* path) { return mkdir(path, 0755) == 0; }

bool GetEnvironmentValue(const char* name, char* buffer, size_t size) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0' && CopyText(value, buffer, size);
}

// A Linux process already has its terminal as standard output.
void OpenConsole() {}

FileHandle OpenForReading(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  return fd < 0 ? kInvalidFile : fd;
}

FileHandle OpenForWriting(const char* path, OpenMode mode) {
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return kInvalidFile;
  // Refuse a file that another writer holds, before emptying anything.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      (mode == OpenMode::kCreateAlways && ftruncate(fd, 0) != 0)) {
    close(fd);
    return kInvalidFile;
  }
  return fd;
}

bool GetFileSize(FileHandle file, uint64_t* size) {
  struct stat info;
  if (fstat(static_cast<int>(file), &info) != 0) return false;
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool ReadFile(FileHandle file, void* buffer, uint32_t size) {
  return read(static_cast<int>(file), buffer, size) >= 0;
}

bool SeekToEnd(FileHandle file) { return lseek(static_cast<int>(file), 0, SEEK_END) >= 0; }

bool WriteFile(FileHandle file, const void* data, uint32_t size) {
  return write(static_cast<int>(file), data, size) == static_cast<ssize_t>(size);
}

void CloseFile(FileHandle file) { close(static_cast<int>(file)); }

void InitLock(Lock* lock) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(AsMutex(lock), &attributes);
  pthread_mutexattr_destroy(&attributes);
}
// A plain mutex: waiters sleep at once. Spinning first (bench_locks: 1000
// tries, or glibc's adaptive mutex) saved time for 2 and 4 writers on 2 and
// 4 cores, but took up to 4.6 times the plain mutex's CPU for 8 and 16
// writers: cores that the host's own threads need. The plain mutex was never
// far from the best in wall time.
void EnterLock(Lock* lock) { pthread_mutex_lock(AsMutex(lock)); }
void LeaveLock(Lock* lock) { pthread_mutex_unlock(AsMutex(lock)); }

// The state of a freshly initialised, unowned Windows critical section.
void InitSharedLock(CRITICAL_SECTION* lock) {
  memset(lock, 0, sizeof(*lock));
  lock->LockCount = -1;
}
void DeleteSharedLock(CRITICAL_SECTION* lock) { memset(lock, 0, sizeof(*lock)); }

// One-time work: the flag holds its state; the callers that come while the
// work runs sleep on one condition variable that every flag shares, which is
// enough for the two pieces of first-use work of a process.
namespace {

enum : int { kOnceNotRun, kOnceRunning, kOnceDone };

pthread_mutex_t g_onceMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_onceDone = PTHREAD_COND_INITIALIZER;

int* AsOnceState(OnceFlag* flag) { return reinterpret_cast<int*>(flag->storage); }

}  // namespace

void CallOnce(OnceFlag* flag, OnceWork work, void* context) {
  int* state = AsOnceState(flag);
  if (__atomic_load_n(state, __ATOMIC_ACQUIRE) == kOnceDone) return;
  pthread_mutex_lock(&g_onceMutex);
  while (__atomic_load_n(state, __ATOMIC_ACQUIRE) == kOnceRunning)
    pthread_cond_wait(&g_onceDone, &g_onceMutex);
  if (__atomic_load_n(state, __ATOMIC_ACQUIRE) == kOnceNotRun) {
    __atomic_store_n(state, kOnceRunning, __ATOMIC_RELAXED);
    pthread_mutex_unlock(&g_onceMutex);
    work(context);
    pthread_mutex_lock(&g_onceMutex);
    __atomic_store_n(state, kOnceDone, __ATOMIC_RELEASE);
    pthread_cond_broadcast(&g_onceDone);
  }
  pthread_mutex_unlock(&g_onceMutex);
}

void ResetOnceFlag(OnceFlag* flag) {
  __atomic_store_n(AsOnceState(flag), kOnceNotRun, __ATOMIC_RELEASE);
}

// Reports the kernel release ("6.1.0-28-amd64" as 6.1, build 0) in the
// Windows record, which is what callers on Linux can make use of.
bool QueryVersion(OSVERSIONINFOEXA* record) {
  const uint32_t size = record->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOEXA) && size != 148) return false;
  struct utsname names;
  if (uname(&names) != 0) return false;
  unsigned major = 0, minor = 0, build = 0;
  sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
  record->dwMajorVersion = major;
  record->dwMinorVersion = minor;
  record->dwBuildNumber = build;
  record->dwPlatformId = 0;
  snprintf(record->szCSDVersion, sizeof(record->szCSDVersion), "%s", names.sysname);
  return true;
}

KernelVersionResult QueryKernelVersion(uint32_t* /*major*/, uint32_t* /*minor*/) {
  return KernelVersionResult::kUnavailable;
}

// The counter of this platform is CLOCK_MONOTONIC in nanoseconds.
bool QueryCounterFrequency(int64_t* ticksPerSecond) {
  *ticksPerSecond = 1000000000;
  return true;
}

void* AllocateBlock(size_t size) { return malloc(size); }
void FreeBlock(void* block) { free(block); }

}  // namespace zn::platform

// ===========================================================================
// Files that zninfo edits and reads while the library may be running.

namespace zn::platform {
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
  return kInvalidFile;
}

}  // namespace

FileHandle OpenForReadingShared(const char* path, FileError* error) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  return fd < 0 ? FailedOpen(error) : fd;
}

bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error) {
  ssize_t got;
  do {
    got = read(static_cast<int>(file), buffer, size);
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
  if (fstat(static_cast<int>(file), &info) != 0) return false;
  identity->volume = static_cast<uint64_t>(info.st_dev);
  identity->file = static_cast<uint64_t>(info.st_ino);
  return true;
}

// Asked with the effective identity, as the open or mkdir would be: root
// passes mode bits, but not a read-only mount or an immutable folder.
bool MayWrite(const char* path, FileError* error) {
  struct stat info;
  if (stat(path, &info) != 0) return Fail(error);
  const int wanted = S_ISDIR(info.st_mode) ? W_OK | X_OK : R_OK | W_OK;
  return faccessat(AT_FDCWD, path, wanted, AT_EACCESS) == 0 || Fail(error);
}

FileHandle CreateNewFile(const char* path, FileError* error) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return fd < 0 ? FailedOpen(error) : fd;
}

bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(static_cast<int>(file), next, size);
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
  return fsync(static_cast<int>(file)) == 0 || Fail(error);
}

// Without replacing, a hard link claims the name only when it is free; file
// systems without links fall back to a rename after a look.
// rename replaces the entry `to`, never what a link there names, and a
// read-only file as any other: whether that may happen is the caller's choice.
bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool /*evenReadOnly*/,
                  FileError* error) {
  if (replaceExisting) return rename(from, to) == 0 || Fail(error);
  if (link(from, to) == 0) return unlink(from) == 0 || Fail(error);
  if (errno != EPERM && errno != ENOTSUP) return Fail(error);
  if (access(to, F_OK) == 0) {
    errno = EEXIST;
    return Fail(error);
  }
  return rename(from, to) == 0 || Fail(error);
}

bool RemoveFile(const char* path, FileError* error) { return unlink(path) == 0 || Fail(error); }

bool CreateFolder(const char* path, FileError* error) {
  return mkdir(path, 0755) == 0 || Fail(error);
}

bool RemoveEmptyFolder(const char* path, FileError* error) {
  return rmdir(path) == 0 || Fail(error);
}

// As the kernel follows them, but up to the file that does not exist yet,
// which a link may well name.
bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      if (current.size() + 1 > size) {
        errno = ENAMETOOLONG;
        return Fail(error);
      }
      memcpy(buffer, current.c_str(), current.size() + 1);
      return true;
    }
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), &target[0], target.size());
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
  return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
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
  if (FILE* status = fopen("/proc/self/status", "re")) {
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
  if (oldFile == nullptr || stat(oldFile, &old) != 0) {
    if (oldFile != nullptr && errno != ENOENT) return Fail(error);
    return fchmod(fd, NewFileMode()) == 0 || Fail(error);
  }
  struct stat now;
  if (fstat(fd, &now) != 0) return Fail(error);
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0)
    return Fail(error);
  return fchmod(fd, old.st_mode & 07777) == 0 || Fail(error);
}

}  // namespace zn::platform
