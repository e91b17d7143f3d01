// platform.h - the narrow operating-system layer of znutils.
//
// Everything the library asks of the operating system goes through these free
// functions, so that the rest of the library is portable code. Exactly one
// backend is linked into each binary: win32/ into the DLL, posix/ into the
// Linux shared library, fake/ into the unit tests (which script failures
// through fake/fake_platform.h). Each backend maps native errors onto the
// plain results below.

#ifndef ZNUTILS_PLATFORM_PLATFORM_H
#define ZNUTILS_PLATFORM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "znutils.h"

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
bool MakeDirectory(const char* path);

// Copies the value of environment variable `name` into `buffer` (`size`
// bytes, NUL-terminated; UTF-8 on Windows). False when the variable is unset
// or its value does not fit; the buffer is then left as it was.
bool GetEnvironmentValue(const char* name, char* buffer, size_t size);

// Gives the process a console of its own and points standard output and
// standard error at it. Failures are ignored.
void OpenConsole();

// ---------------------------------------------------------------------------
// Files. Every path is a UTF-8 text; one that is not valid UTF-8 names no
// file on Windows.

using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

enum class OpenMode {
  kOpenAlways,   // open an existing file with its content, else create it
  kCreateAlways  // create the file, emptying an existing one
};

// Opens an existing file for reading, letting others read it too.
FileHandle OpenForReading(const char* path);

// Opens a file for reading and writing; others may only read it while it is
// open, so a second writer (another process logging to the same name) fails.
FileHandle OpenForWriting(const char* path, OpenMode mode);

// Size of an open file in bytes.
bool GetFileSize(FileHandle file, uint64_t* size);

// One read of `size` bytes from the current position. False on failure.
bool ReadFile(FileHandle file, void* buffer, uint32_t size);

// Moves the position of an open file to its end.
bool SeekToEnd(FileHandle file);

// One synchronous write at the current position. False on failure or when
// fewer bytes were written.
bool WriteFile(FileHandle file, const void* data, uint32_t size);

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

// The critical section inside ZnGlobal, which other modules enter.
void InitSharedLock(CRITICAL_SECTION* lock);
void DeleteSharedLock(CRITICAL_SECTION* lock);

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

// Fills `record` the way GetVersionExA does, honouring the size that the
// caller put into record->dwOSVersionInfoSize. False when the system refuses.
bool QueryVersion(OSVERSIONINFOEXA* record);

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

// ===========================================================================
// Files that zninfo edits and reads while the library may be running: the
// settings file is replaced whole in one step, and log files are read while a
// process writes them. Paths are UTF-8. A call that fails says why in `error`
// (which may be null): the system's code and its own words for it.

struct FileError {
  uint32_t code = 0;    // GetLastError() on Windows, errno on POSIX
  char text[256] = {};  // the system's message for it, NUL-terminated
};

// Opens an existing file for reading without keeping anyone out: a process
// may be writing to it (a log) or replacing it meanwhile.
FileHandle OpenForReadingShared(const char* path, FileError* error);

// Reads up to `size` bytes at the current position; `*count` is how many
// came, 0 at the end of the file.
bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error);

// Moves the position of an open file to `offset` from its start.
bool SeekTo(FileHandle file, uint64_t offset);

// What tells one file from another on its volume, whatever its name: a log
// that is replaced under its name by a new file (inode, file ID) is a new
// file even when it is as long as the old one.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};
bool GetFileIdentity(FileHandle file, FileIdentity* identity);

// Whether this process may make entries in the folder at `path`, or write to
// the file at `path`, asked without making or opening anything for writing:
// zninfo tells whether the library's first log line can make its folder and
// file. False with the system's reason.
bool MayWrite(const char* path, FileError* error);

// Creates `path` for writing; fails when something already exists there (a
// link too, which is not followed), so that two editors never write the same
// new file. Only its owner may read it until TakeOverAccess gives it its
// permissions.
FileHandle CreateNewFile(const char* path, FileError* error);

// Writes all `size` bytes at the current position.
bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error);

// Returns once the file's content is on the disk, so that a full disk shows
// before the file is moved into place rather than after.
bool FlushToDisk(FileHandle file, FileError* error);

// Moves the file `from` to `to` in one step, as one rename: a reader that
// opens `to` meanwhile finds the old file or the new one, never none and
// never a mix, and whatever fails, one of them is there. With
// `replaceExisting` what is at `to` is replaced (a link itself, not what it
// names); without it the move fails when `to` exists. On Windows the new
// file takes the old one's attributes first; a read-only file at `to` is
// replaced only with `evenReadOnly`, and the new file is read-only then.
bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool evenReadOnly,
                  FileError* error);

bool RemoveFile(const char* path, FileError* error);

// Creates the last folder of `path`; the parent must exist.
bool CreateFolder(const char* path, FileError* error);

// Removes the folder `path` only when it holds nothing, in one step, so that
// nothing another process put there meanwhile is lost.
bool RemoveEmptyFolder(const char* path, FileError* error);

// Writes into `buffer` (`size` bytes) the file that `path` names once its
// symbolic links are followed: an edit replaces the file a link names and
// keeps the link. `path` itself when it is no link or does not exist. False
// when a link cannot be read, links loop, or the result does not fit.
bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error);

// Whether `path` itself is a symbolic link (on Windows any reparse point),
// whatever it names.
bool IsLink(const char* path);

// Whether the file at `path` is read-only as a person made it so: the
// read-only attribute on Windows, no write permission for anyone on Linux.
// False for a file that does not exist.
bool IsReadOnly(const char* path);

// Gives the new file `newFile`, open as `file` and still empty, the owner and
// the permissions (on Windows the security descriptor, as far as this
// process may set it) of `oldFile`, so that filling it and moving it over
// `oldFile` lets nobody new read it. With `oldFile` null or missing it gets
// those of any new file of this process.
bool TakeOverAccess(FileHandle file, const char* newFile, const char* oldFile, FileError* error);

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_PLATFORM_H
