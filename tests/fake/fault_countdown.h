// fault_countdown.h - failing the Nth fallible call of the fake backend.
//
// Every call of the fake that a real system can fail (the library's platform
// calls, zninfo's file calls) and every allocation of the test program
// (operator new, AllocateBlock) passes one countdown. A scenario runs once
// with the countdown counting only, to learn how many such calls it makes
// (M), then once for each N in 1..M with the Nth failing, either alone or
// with every call after it, as a full disk or an exhausted heap fails them.
// A failed call answers as the real one does: a null handle, false,
// "unavailable" or "too long", an error code and its text; a read may
// instead return only part of what was asked for, as a read of a file that
// another process is changing does.

#ifndef ZNUTILS_TESTS_FAKE_FAULT_COUNTDOWN_H
#define ZNUTILS_TESTS_FAKE_FAULT_COUNTDOWN_H

#include <stdint.h>

#include <string>

#include "platform/platform.h"

namespace zn::fake {

// The calls the countdown sees. PathExists, IsLink and IsReadOnly answer a
// question rather than fail, and the locks and one-time work cannot fail.
enum class Call {
  // The library's (platform/platform.h).
  kGetAppDataFolder,
  kMakeFolder,
  kGetEnvironmentValue,
  kOpenForReading,
  kOpenForWriting,
  kFileSizeOf,
  kReadBytes,
  kSeekToEnd,
  kWriteBytes,
  kQueryVersion,
  kQueryKernelVersion,
  kQueryCounterFrequency,
  kAllocateBlock,
  // Every allocation of the program's own.
  kOperatorNew,
  // zninfo's (zninfo/host/files.h).
  kOpenForReadingShared,
  kReadSome,
  kSeekTo,
  kGetFileIdentity,
  kMayWrite,
  kCreateNewFile,
  kWriteAll,
  kFlushToDisk,
  kMoveFileOver,
  kRemoveFile,
  kCreateFolder,
  kRemoveEmptyFolder,
  kFollowLinks,
  kTakeOverAccess,
  kCount
};

const char* CallName(Call call);

enum class FaultMode {
  kOnlyNth,      // the Nth call fails, the ones after it work again
  kNthAndAfter,  // the Nth call and every one after it fail
};

enum class Fault {
  kError,    // the call fails
  kPartial,  // a read returns part of what was asked (other calls fail)
};

// Counts (and, when armed, fails) the calls made during its lifetime, on
// every thread. One at a time.
class ScopedFaultCountdown {
 public:
  // Counting only: nothing fails.
  ScopedFaultCountdown();
  // The `failAt`th call (from 1) fails, as `mode` and `fault` say; with
  // `allocationsOnly`, only allocations are counted and failed.
  ScopedFaultCountdown(int failAt, FaultMode mode, Fault fault = Fault::kError,
                       bool allocationsOnly = false);
  ~ScopedFaultCountdown();
  ScopedFaultCountdown(const ScopedFaultCountdown&) = delete;
  ScopedFaultCountdown& operator=(const ScopedFaultCountdown&) = delete;

  // Stops counting and failing before the scope ends (a test's checks
  // allocate too).
  void Stop();

  int calls() const;     // fallible calls seen so far
  int failures() const;  // of which failed
  int CallsOf(Call call) const;
  // "ReadSome x3, kOperatorNew x12, ..." of the calls seen.
  std::string Summary() const;
};

// The fake's hook: counts `call` and says whether it is to fail now (errno
// is then EIO, as the system leaves it, or ENOMEM for an allocation). For a
// read, `size` (when given) may instead be cut to a part of itself, and the
// call then goes on and reads that part.
bool FailsNow(Call call, uint32_t* size = nullptr);

// The N of the call that failed this way last (0 when none), for messages.
int LastFailedCall();

// How a failed app-data folder query answers: "unavailable" for an odd N,
// "too long" for an even one, so that a loop over N meets both.
platform::FolderResult FailedFolder();

// Allocations made inside the fake are the fake's own business (a real
// system's call allocates nothing from the program's heap): while one of
// these lives on a thread, that thread's allocations are not counted.
class FakeWork {
 public:
  FakeWork();
  ~FakeWork();
  FakeWork(const FakeWork&) = delete;
  FakeWork& operator=(const FakeWork&) = delete;
};

}  // namespace zn::fake

// The one line at the top of a fallible fake call: counts it, returns
// `failed` when it is to fail, and keeps the fake's own allocations out of
// the count for the rest of the call.
#define ZN_FAULT_POINT(call, failed)                  \
  if (::zn::fake::FailsNow(::zn::fake::Call::call)) { \
    return failed;                                    \
  }                                                   \
  const ::zn::fake::FakeWork zn_fake_work_##__LINE__

#endif  // ZNUTILS_TESTS_FAKE_FAULT_COUNTDOWN_H
