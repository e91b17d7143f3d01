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

#include "base/compiler.h"
#include "platform/platform.h"
#include "platform/posix/system_calls_posix.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(zn::platform::Lock::storage),
              "Lock storage too small for a pthread mutex");

namespace zn::platform {

const char* const kBackendName = "posix";
const char kPathSeparator = '/';

SystemCalls g_systemCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, struct stat* info) { return ::fstat(fd, info); },
    [](int fd) { return ::fcntl(fd, F_GETFL); },
    [](int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); },
    ::flock,
    ::ftruncate,
    ::read,
    ::write,
    ::lseek,
    ::close,
    ::mkdir,
    ::uname,
};

namespace {

const SystemCalls& Sys() { return g_systemCalls; }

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

bool MakeFolder(const char* path) { return Sys().mkdir(path, 0755) == 0; }

bool GetEnvironmentValue(const char* name, char* buffer, size_t size) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0' && CopyText(value, buffer, size);
}

// A Linux process already has its terminal as standard output.
void OpenConsoleWindow() {}

namespace {

// Opens `path` without waiting for anything: a FIFO with no writer, a
// terminal or a device would otherwise stop the open or the first read for
// as long as they like, and with it the host's start. Only a regular file is
// kept; the flag that kept the open from waiting is then taken off again, so
// that reads and writes of the file are the plain blocking ones.
FileHandle OpenRegularFile(const char* path, int flags) {
  const int fd = Sys().open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return kInvalidFile;
  struct stat info;
  int now = 0;
  if (Sys().fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (now = Sys().getFlags(fd)) < 0 ||
      Sys().setFlags(fd, now & ~O_NONBLOCK) != 0) {
    Sys().close(fd);
    return kInvalidFile;
  }
  return fd;
}

}  // namespace

FileHandle OpenForReading(const char* path) { return OpenRegularFile(path, O_RDONLY); }

FileHandle OpenForWriting(const char* path, OpenMode mode) {
  const FileHandle file = OpenRegularFile(path, O_RDWR | O_CREAT);
  if (file == kInvalidFile) return kInvalidFile;
  const int fd = static_cast<int>(file);
  // Refuse a file that another writer holds, before emptying anything.
  if (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      (mode == OpenMode::kCreateAlways && Sys().ftruncate(fd, 0) != 0)) {
    Sys().close(fd);
    return kInvalidFile;
  }
  return fd;
}

bool FileSizeOf(FileHandle file, uint64_t* size) {
  struct stat info;
  if (Sys().fstat(static_cast<int>(file), &info) != 0) return false;
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool ReadBytes(FileHandle file, void* buffer, uint32_t size) {
  return Sys().read(static_cast<int>(file), buffer, size) == static_cast<ssize_t>(size);
}

bool SeekToEnd(FileHandle file) { return Sys().lseek(static_cast<int>(file), 0, SEEK_END) >= 0; }

// A write the file takes only part of (a signal, a size limit that the next
// bytes would pass) goes on with the rest; a write that takes nothing more
// (ENOSPC, EFBIG) ends it.
uint32_t WriteBytes(FileHandle file, const void* data, uint32_t size) {
  const char* next = static_cast<const char*>(data);
  uint32_t taken = 0;
  while (taken < size) {
    const ssize_t written = Sys().write(static_cast<int>(file), next + taken, size - taken);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    taken += static_cast<uint32_t>(written);
  }
  return taken;
}

void CloseFile(FileHandle file) { Sys().close(static_cast<int>(file)); }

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

namespace {

// A Windows critical section as the 64-bit system lays it out.
struct CriticalSectionLayout {
  void* debugInfo;
  int32_t lockCount;
  int32_t recursionCount;
  void* owningThread;
  void* lockSemaphore;
  uintptr_t spinCount;
};
static_assert(sizeof(CriticalSectionLayout) == kSharedLockSize, "a critical section's layout");

}  // namespace

// The state of a freshly initialised, unowned Windows critical section.
void InitSharedLock(void* section) {
  CriticalSectionLayout unowned;
  memset(&unowned, 0, sizeof(unowned));
  unowned.lockCount = -1;
  memcpy(section, &unowned, sizeof(unowned));
}
void DeleteSharedLock(void* section) { memset(section, 0, kSharedLockSize); }

// One-time work: the flag holds its state; the callers that come while the
// work runs sleep on one condition variable that every flag shares, which is
// enough for the two pieces of first-use work of a process.
namespace {

enum : int32_t { kOnceNotRun, kOnceRunning, kOnceDone };

pthread_mutex_t g_onceMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_onceDone = PTHREAD_COND_INITIALIZER;

int32_t* AsOnceState(OnceFlag* flag) { return reinterpret_cast<int32_t*>(flag->storage); }

}  // namespace

void CallOnce(OnceFlag* flag, OnceWork work, void* context) {
  int32_t* state = AsOnceState(flag);
  if (base::LoadAcquire(state) == kOnceDone) return;
  pthread_mutex_lock(&g_onceMutex);
  while (base::LoadAcquire(state) == kOnceRunning) pthread_cond_wait(&g_onceDone, &g_onceMutex);
  if (base::LoadAcquire(state) == kOnceNotRun) {
    base::StoreRelaxed(state, kOnceRunning);
    pthread_mutex_unlock(&g_onceMutex);
    work(context);
    pthread_mutex_lock(&g_onceMutex);
    base::StoreRelease(state, kOnceDone);
    pthread_cond_broadcast(&g_onceDone);
  }
  pthread_mutex_unlock(&g_onceMutex);
}

void ResetOnceFlag(OnceFlag* flag) { base::StoreRelease(AsOnceState(flag), kOnceNotRun); }

// Reports the kernel release ("6.1.0-28-amd64" as 6.1, build 0) in the
// Windows record, which is what callers on Linux can make use of.
bool QueryVersion(VersionRecord* record) {
  const uint32_t size = record->recordSize;
  if (size != sizeof(VersionRecord) && size != kPlainVersionRecordSize) return false;
  struct utsname names;
  if (Sys().uname(&names) != 0) return false;
  unsigned major = 0, minor = 0, build = 0;
  sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
  record->majorVersion = major;
  record->minorVersion = minor;
  record->buildNumber = build;
  record->platformId = 0;
  snprintf(record->servicePack, sizeof(record->servicePack), "%s", names.sysname);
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
