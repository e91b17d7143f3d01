// fake_platform.h - scripting the fake platform backend from unit tests.
//
// The fake backend keeps an in-memory file system, environment and system
// answers, and counts every call, so that a test can set up situations no
// real system produces on demand (a refused version query, a failed frequency
// query, an allocation that fails) and check exactly which calls were made.
// A ScopedFakePlatform resets everything when it is made and when it goes.

#ifndef ZNUTILS_PLATFORM_FAKE_FAKE_PLATFORM_H
#define ZNUTILS_PLATFORM_FAKE_FAKE_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>

#include "platform/platform.h"

namespace zn::fake {

struct CallCounts {
  int disableThreadNotifications = 0;
  int getAppDataFolder = 0;
  int makeDirectory = 0;
  int getEnvironmentValue = 0;
  int openConsole = 0;
  int openForReading = 0;
  int openForWriting = 0;
  int readFile = 0;
  int writeFile = 0;
  int closeFile = 0;
  int initSharedLock = 0;
  int deleteSharedLock = 0;
  int queryVersion = 0;
  int queryKernelVersion = 0;
  int queryCounterFrequency = 0;
  int allocateBlock = 0;
  int freeBlock = 0;
};

struct FakeState {
  // Folders. Paths use '\' as on Windows. The app-data folder exists.
  bool appDataAvailable = true;
  std::string appDataFolder = "C:\\Users\\zn\\AppData\\Roaming";
  std::set<std::string> directories;         // existing folders
  std::map<std::string, std::string> files;  // path -> content
  std::set<std::string> lockedFiles;         // held open for writing by another process
  std::map<std::string, std::string> environment;

  bool fileSizeFails = false;
  bool readFails = false;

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
  // A move onto a file in lockedFiles fails too, as it does while another
  // process holds that file open.
  bool createNewFileFails = false;
  size_t writeFailsAfter = SIZE_MAX;
  bool flushFails = false;
  bool moveFails = false;
  bool createFolderFails = false;
  uint32_t failureCode = 112;
  std::string failureText = "There is not enough space on the disk.";
};

// The fake's state. Not synchronised: set it up before starting threads.
FakeState& State();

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

}  // namespace zn::fake

#endif  // ZNUTILS_PLATFORM_FAKE_FAKE_PLATFORM_H
