// platform.h - the narrow operating-system layer of znutils.
//
// Everything the library asks of the operating system goes through these free
// functions, and nothing else does: the calls the library makes, and no
// other. The rest of the library is portable code. Exactly one backend is
// linked into each binary: win32/ into the DLL, posix/ into the Linux shared
// library, the tests' fake (tests/fake/) into the unit tests. Each backend
// maps native errors onto the plain results below. zninfo links the same
// backend for the library's rules it calls (paths, the settings' decoding),
// and keeps the calls of its own, such as its file editing, in its host
// layer.

#ifndef ZNUTILS_PLATFORM_PLATFORM_H
#define ZNUTILS_PLATFORM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

namespace zn::platform {

// Name of the linked backend ("win32", "posix", "fake"). Defined once per
// backend, so that linking two backends into one binary fails.
extern const char* const kBackendName;

// Separator between folder names in the paths this platform takes.
extern const char kPathSeparator;

// ---------------------------------------------------------------------------
// Path texts. Paths inside the library are UTF-8 texts; these say how the
// system counts them, so that limits can be checked before a call fails.

// The length of `utf8` in the units the system counts a path in: bytes on
// POSIX, UTF-16 code units on Windows.
size_t NativeLength(const char* utf8);

// The longest name one folder entry may have, in those units.
inline constexpr size_t kMaxNameLength = 255;

// The longest whole path that the system opens without a long-path prefix,
// in those units; 0 when the system sets no such limit.
size_t MaxPathLength();

// ---------------------------------------------------------------------------
// Module

// Asks the loader to stop sending thread attach/detach notifications.
void DisableThreadNotifications(void* module);

// ---------------------------------------------------------------------------
// Folders, environment, console

enum class FolderResult {
  kOk,
  kUnavailable,  // the system cannot say where the folder is
  kTooLong       // it can, but the path does not fit the buffer
};

// Writes the per-user application-data folder into `buffer` (`size` bytes),
// as UTF-8 whatever the user's name. The folder is never created. Unless
// kOk, the buffer is left as it was.
FolderResult GetAppDataFolder(char* buffer, size_t size);

// True when something exists at `path`, whatever kind of entry it is.
bool PathExists(const char* path);

// Creates the last folder of `path`; the parent must exist.
bool MakeFolder(const char* path);

// Copies the value of environment variable `name` into `buffer` (`size`
// bytes, NUL-terminated; UTF-8 on Windows). False when the variable is unset
// or its value does not fit; the buffer is then left as it was.
bool GetEnvironmentValue(const char* name, char* buffer, size_t size);

// Gives the process a console of its own and points standard output and
// standard error at it. Failures are ignored.
void OpenConsoleWindow();

// ---------------------------------------------------------------------------
// Files. Every path is a UTF-8 text; one that is not valid UTF-8 names no
// file on Windows.

using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

enum class OpenMode {
  kOpenAlways,   // open an existing file with its content, else create it
  kCreateAlways  // create the file, emptying an existing one
};

// Opens an existing file for reading, letting others read it too. Only a
// regular file on a disk opens: a folder, a FIFO or pipe, a socket, a device
// (or a link to one) does not, and the open never waits for one.
FileHandle OpenForReading(const char* path);

// Opens a file for reading and writing; others may only read it while it is
// open, so a second writer (another process logging to the same name) fails.
// Only a regular file opens, as for OpenForReading.
FileHandle OpenForWriting(const char* path, OpenMode mode);

// Size of an open file in bytes.
bool FileSizeOf(FileHandle file, uint64_t* size);

// One read of `size` bytes from the current position. False on failure or
// when fewer bytes were read (a file that shrank since its size was taken):
// a part of a file is never taken for the whole.
bool ReadBytes(FileHandle file, void* buffer, uint32_t size);

// Moves the position of an open file to its end.
bool SeekToEnd(FileHandle file);

// Writes `size` bytes at the current position, finishing a write that the
// file takes only part of. Answers how many bytes the file took: fewer than
// `size` when it refuses the rest (a full disk, a file-size limit).
uint32_t WriteBytes(FileHandle file, const void* data, uint32_t size);

void CloseFile(FileHandle file);

// Owns an open file and closes it when it goes, so that neither an early
// return nor an exception (an allocation that fails while the file is read)
// can leave the file open, and held with its share mode, for the rest of the
// process.
class ScopedFile {
 public:
  explicit ScopedFile(FileHandle file = kInvalidFile) : file_(file) {}
  ~ScopedFile() { Reset(); }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  bool IsValid() const { return file_ != kInvalidFile; }
  FileHandle Get() const { return file_; }

  // Hands the file to the caller, who closes it from then on.
  FileHandle Release() {
    const FileHandle file = file_;
    file_ = kInvalidFile;
    return file;
  }

  // Closes the file held so far and takes `file` instead.
  void Reset(FileHandle file = kInvalidFile) {
    if (file_ != kInvalidFile) CloseFile(file_);
    file_ = file;
  }

 private:
  FileHandle file_;
};

// ---------------------------------------------------------------------------
// Locks

// A recursive mutual-exclusion lock, as a Windows critical section is.
// Opaque storage, large enough for every backend's native lock.
struct Lock {
  alignas(8) unsigned char storage[64];
};

void InitLock(Lock* lock);
void EnterLock(Lock* lock);
void LeaveLock(Lock* lock);

// The critical section inside the shared global record, which other modules
// enter: kSharedLockSize bytes of the caller's, laid out as the system's
// CRITICAL_SECTION (on Linux, which has none, left in the state of an
// unowned one for the layer's Linux modules to give a meaning).
inline constexpr size_t kSharedLockSize = 40;
void InitSharedLock(void* section);
void DeleteSharedLock(void* section);

// ---------------------------------------------------------------------------
// One-time work

// A flag for work that exactly one thread does, once. All zero bytes is the
// state "not run", so a flag in static storage needs no initialiser and works
// before any constructor has run. Opaque storage, large enough for every
// backend's native one-time primitive.
struct OnceFlag {
  alignas(8) unsigned char storage[8];
};

// noexcept is part of the type, so work that may throw does not compile: a
// throw out of it would leave the flag running and every later caller asleep.
using OnceWork = void (*)(void* context) noexcept;
static_assert(std::is_nothrow_invocable_v<OnceWork, void*>,
              "one-time work must be noexcept: a throw would leave every later caller "
              "waiting for ever");

// Runs `work(context)` on the first call for `flag` and returns once it has
// run, on every thread: a caller that comes while another runs the work
// sleeps in the system until it is done, rather than spin, so a busy thread
// of higher priority cannot starve the one doing the work. What the work
// stored is visible to every caller that returns.
void CallOnce(OnceFlag* flag, OnceWork work, void* context);

// Back to "not run" (tests only; no thread may be inside CallOnce).
void ResetOnceFlag(OnceFlag* flag);

// ---------------------------------------------------------------------------
// System queries

// What the system's version query reports: Windows' OSVERSIONINFOEXA, field
// for field, at the same offsets (the Win32 backend checks them).
struct VersionRecord {
  uint32_t recordSize;  // in: the record size to ask with, 156 or 148 (the plain record)
  uint32_t majorVersion;
  uint32_t minorVersion;
  uint32_t buildNumber;
  uint32_t platformId;
  char servicePack[128];
  uint16_t servicePackMajor;
  uint16_t servicePackMinor;
  uint16_t suiteMask;
  uint8_t productType;
  uint8_t reserved;
};
static_assert(sizeof(VersionRecord) == 156, "VersionRecord is OSVERSIONINFOEXA's size");
inline constexpr uint32_t kPlainVersionRecordSize = 148;

// Fills `record` the way GetVersionExA does, honouring the size that the
// caller put into record->recordSize: with the plain size only the first 148
// bytes are written. False when the system refuses.
bool QueryVersion(VersionRecord* record);

enum class KernelVersionResult {
  kUnavailable,  // no kernel version query on this system
  kFailed,       // the query answered a failure status
  kOk
};

// The kernel's own major and minor version (RtlGetVersion of an already
// loaded ntdll.dll on Windows), which is not subject to compatibility shims.
KernelVersionResult QueryKernelVersion(uint32_t* major, uint32_t* minor);

// Ticks per second of the performance counter. False when the system refuses.
bool QueryCounterFrequency(int64_t* ticksPerSecond);

// ---------------------------------------------------------------------------
// Memory: blocks of the library's own (scratch block, log sink). Null on
// failure; the contents are not initialised.

void* AllocateBlock(size_t size);
void FreeBlock(void* block);

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_PLATFORM_H
