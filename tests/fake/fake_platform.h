// fake_platform.h - scripting the fake platform backend from unit tests.
//
// The fake backend keeps an in-memory file system, environment and system
// answers, and counts every call, so that a test can set up situations no
// real system produces on demand (a refused version query, a failed frequency
// query, an allocation that fails) and check exactly which calls were made.
// A ScopedFakePlatform resets everything when it is made and when it goes.
// It stands in for the library's calls (platform/platform.h) and for
// zninfo's own file calls (zninfo/host/files.h, files_fake.cpp).

#ifndef ZNUTILS_TESTS_FAKE_FAKE_PLATFORM_H
#define ZNUTILS_TESTS_FAKE_FAKE_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>

#include "platform/platform.h"
#include "znutils.h"

namespace zn::fake {

struct CallCounts {
  int disableThreadNotifications = 0;
  int getAppDataFolder = 0;
  int makeFolder = 0;
  int getEnvironmentValue = 0;
  int openConsoleWindow = 0;
  int openForReading = 0;
  int openForWriting = 0;
  int readBytes = 0;
  int writeBytes = 0;
  int closeFile = 0;
  int initSharedLock = 0;
  int deleteSharedLock = 0;
  int queryVersion = 0;
  int queryKernelVersion = 0;
  int queryCounterFrequency = 0;
  int allocateBlock = 0;
  int freeBlock = 0;
  int moveFileOver = 0;
};

struct FakeState {
  // Folders. Paths use '\' as on Windows. The app-data folder exists.
  bool appDataAvailable = true;
  std::string appDataFolder = "C:\\Users\\zn\\AppData\\Roaming";
  std::set<std::string> directories;         // existing folders
  std::map<std::string, std::string> files;  // path -> content
  std::set<std::string> lockedFiles;         // held open for writing by another process
  // The identity of the file that has each name (0 when not set); a test
  // that replaces a file under its name gives the name a new one.
  std::map<std::string, uint64_t> fileIds;
  // Folders and files that this process may not write (MayWrite says why,
  // in failureCode and failureText).
  std::set<std::string> unwritable;
  std::map<std::string, std::string> environment;

  // How the system counts path texts: as Windows does (UTF-16 code units,
  // whole paths up to 259) unless a test asks for POSIX's bytes and no limit.
  bool countsUtf16 = true;
  size_t maxPathLength = 259;

  bool fileSizeFails = false;
  bool readFails = false;
  bool seekFails = false;  // SeekToEnd, as on a pipe
  // How many more bytes WriteBytes stores before the file refuses the rest,
  // as a full disk or a file-size limit does: the write it runs out in is a
  // short one.
  size_t writeBytesRoom = SIZE_MAX;

  // Windows version: what GetVersionExA reports, and whether it refuses the
  // extended record size (or every size).
  OSVERSIONINFOEXA version{};
  bool versionRejectsExtended = false;
  bool versionFails = false;
  platform::KernelVersionResult kernelResult = platform::KernelVersionResult::kUnavailable;
  uint32_t kernelMajor = 0;
  uint32_t kernelMinor = 0;

  bool frequencyFails = false;
  int64_t frequency = 10000000;

  // Allocations of at least this many bytes fail.
  size_t failAllocationsFrom = SIZE_MAX;

  CallCounts calls;

  // Files that zninfo edits: the step that fails, and what the system says.
  // A write stores `writeFailsAfter` bytes and then fails, as on a full disk.
  // A move onto a file in lockedFiles fails as busy, as it does while
  // another process holds that file open, and so do the next `movesBusy`
  // moves, as they do while the library has the file open for a moment.
  int movesBusy = 0;
  bool createNewFileFails = false;
  size_t writeFailsAfter = SIZE_MAX;
  bool flushFails = false;
  bool moveFails = false;
  bool createFolderFails = false;
  bool takeOverAccessFails = false;  // the old file's owner cannot be given
  uint32_t failureCode = 112;
  std::string failureText = "There is not enough space on the disk.";
  std::set<std::string> removeFails;    // cannot be removed (immutable, held)
  std::set<std::string> readOnlyFiles;  // a move replaces them only when asked to
  std::set<std::string> links;          // names that are links themselves
};

// The fake's state. Not synchronised: set it up before starting threads.
FakeState& State();

// How many callers of CallOnce are asleep right now, waiting for another
// thread's work to finish. Safe from any thread.
int CallersAsleepInCallOnce();

// How many times CallOnce was called since the fake was last reset, from
// any thread.
int CallOnceCalls();

// How many files are open (made by the library and not yet closed).
int OpenFileCount();

// Resets the fake on construction and destruction, so that no test leaks
// platform state into the next. (Each subsystem resets its own state through
// its ResetForTesting().)
class ScopedFakePlatform {
 public:
  ScopedFakePlatform();
  ~ScopedFakePlatform();
  ScopedFakePlatform(const ScopedFakePlatform&) = delete;
  ScopedFakePlatform& operator=(const ScopedFakePlatform&) = delete;

  FakeState& state() { return State(); }
};

// ---------------------------------------------------------------------------
// Call hooks, for concurrency tests
//
// A lock shows its worth only when another thread gets in between the steps
// it holds together, and on an idle machine those steps are nanoseconds
// apart. A hook runs on the calling thread as the named fake call begins,
// before the fake takes its own mutex, so that a test can put a pause (a
// yield, a short sleep) exactly where a missing lock would let others in.

enum class HookedCall {
  kWriteBytes,          // between the log's echo and its write of the line
  kQueryKernelVersion,  // between the version query and its correction
  kReadSome,            // before zninfo reads a block of a file (one it edits, a log)
};

using CallHook = void (*)(HookedCall call);

// Installs `hook` for its lifetime; only one at a time. Install it before
// starting the threads that make the calls.
class ScopedCallHook {
 public:
  explicit ScopedCallHook(CallHook hook);
  ~ScopedCallHook();
  ScopedCallHook(const ScopedCallHook&) = delete;
  ScopedCallHook& operator=(const ScopedCallHook&) = delete;
};

// Runs the installed hook, if any (the fake's calls use it).
void RunCallHook(HookedCall call);

}  // namespace zn::fake

#endif  // ZNUTILS_TESTS_FAKE_FAKE_PLATFORM_H
