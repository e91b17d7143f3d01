// fault_countdown.cpp - the fake's countdown of fallible calls, and the test
// program's operator new, which passes it.

#include "fake/fault_countdown.h"

#include <errno.h>
#include <stdlib.h>

#include <atomic>
#include <new>

namespace zn::fake {
namespace {

// Sizes both the counters and the name table. A new kind needs its name at the same position in
// kNames, since an entry left out would be a null pointer that Summary then appends.
constexpr int kCallKinds = static_cast<int>(Call::kCount);

// Plain atomics only: operator new comes here, so nothing here may allocate.
std::atomic<bool> g_active{false};
std::atomic<int> g_calls{0};
// Counts short reads too, although FailsNow returns false for those.
std::atomic<int> g_failures{0};
std::atomic<int> g_lastFailed{0};
std::atomic<int> g_perCall[kCallKinds];
// This and the three settings below are plain variables, and FailsNow reads g_active relaxed, so
// start a countdown before the threads whose calls it counts.
int g_failAt = 0;  // 0: counting only
FaultMode g_mode = FaultMode::kOnlyNth;
Fault g_fault = Fault::kError;
bool g_allocationsOnly = false;

// A depth rather than a flag, so that FakeWork objects can nest; per thread, so that one thread's
// fake work does not hide another thread's allocations.
thread_local int t_fakeDepth = 0;

// Sets g_active last, so that the calling thread counts nothing against half-reset state. All
// countdowns share these globals: a second one restarts the first one's counts, and the end of
// either stops both.
void Start(int failAt, FaultMode mode, Fault fault, bool allocationsOnly) {
  g_failAt = failAt;
  g_allocationsOnly = allocationsOnly;
  g_mode = mode;
  g_fault = fault;
  g_calls.store(0);
  g_failures.store(0);
  g_lastFailed.store(0);
  for (auto& count : g_perCall) count.store(0);
  g_active.store(true);
}

}  // namespace

const char* CallName(Call call) {
  static const char* const kNames[kCallKinds] = {"GetAppDataFolder",
                                                 "MakeFolder",
                                                 "GetEnvironmentValue",
                                                 "OpenForReading",
                                                 "OpenForWriting",
                                                 "FileSizeOf",
                                                 "ReadBytes",
                                                 "SeekToEnd",
                                                 "WriteBytes",
                                                 "QueryVersion",
                                                 "QueryKernelVersion",
                                                 "QueryCounterFrequency",
                                                 "AllocateBlock",
                                                 "operator new",
                                                 "OpenForReadingShared",
                                                 "ReadSome",
                                                 "SeekTo",
                                                 "GetFileIdentity",
                                                 "MayWrite",
                                                 "CreateNewFile",
                                                 "WriteAll",
                                                 "FlushToDisk",
                                                 "MoveFileOver",
                                                 "RemoveFile",
                                                 "CreateFolder",
                                                 "RemoveEmptyFolder",
                                                 "FollowLinks",
                                                 "TakeOverAccess"};
  return kNames[static_cast<int>(call)];
}

// A failAt of 0 matches no call, because numbering starts at 1.
ScopedFaultCountdown::ScopedFaultCountdown() {
  Start(0, FaultMode::kOnlyNth, Fault::kError, false);
}
ScopedFaultCountdown::ScopedFaultCountdown(int failAt, FaultMode mode, Fault fault,
                                           bool allocationsOnly) {
  Start(failAt, mode, fault, allocationsOnly);
}
ScopedFaultCountdown::~ScopedFaultCountdown() { Stop(); }

// Clears only the flag, so the counts stay readable until the next start.
void ScopedFaultCountdown::Stop() { g_active.store(false); }
int ScopedFaultCountdown::calls() const { return g_calls.load(); }
int ScopedFaultCountdown::failures() const { return g_failures.load(); }
int ScopedFaultCountdown::CallsOf(Call call) const {
  return g_perCall[static_cast<int>(call)].load();
}

std::string ScopedFaultCountdown::Summary() const {
  // Building the text allocates, and those allocations would be counted and could fail, so
  // counting pauses here. Restoring the old value keeps a stopped countdown stopped.
  const bool wasActive = g_active.exchange(false);
  std::string text;
  for (int kind = 0; kind < kCallKinds; ++kind) {
    const int count = g_perCall[kind].load();
    if (count == 0) continue;
    if (!text.empty()) text += ", ";
    text += CallName(static_cast<Call>(kind));
    text += " x" + std::to_string(count);
  }
  g_active.store(wasActive);
  return text;
}

// Decides whether the current call fails. Calls that the first three checks filter out use up no
// number. With failAt 3, calls 1 and 2 pass and 3 fails; call 4 passes under kOnlyNth and fails
// under kNthAndAfter.
bool FailsNow(Call call, uint32_t* size) {
  if (!g_active.load(std::memory_order_relaxed)) return false;
  if (call == Call::kOperatorNew && t_fakeDepth > 0) return false;
  if (g_allocationsOnly && call != Call::kOperatorNew) return false;
  // The atomic increment gives each call its own number, even when several threads count at once.
  const int number = ++g_calls;
  ++g_perCall[static_cast<int>(call)];
  const bool fails = g_failAt > 0 && (number == g_failAt ||
                                      (g_mode == FaultMode::kNthAndAfter && number > g_failAt));
  if (!fails) return false;
  ++g_failures;
  g_lastFailed.store(number);
  // What the system leaves for its caller to read the reason from (zninfo's
  // own calls carry theirs in a FileError too).
  errno = call == Call::kOperatorNew ? ENOMEM : EIO;
  // A request of 100 bytes becomes 50 and one of 5 becomes 2. A size of 0 or 1, or a call that
  // passes no size, fails outright instead.
  if (g_fault == Fault::kPartial && size != nullptr && *size > 1) {
    *size /= 2;  // a short read: the call goes on with part of the request
    return false;
  }
  return true;
}

// Zero until a call has failed since the last start.
int LastFailedCall() { return g_lastFailed.load(); }

// Picks the result by the parity of the failed call's number, so that stepping failAt through a
// range can reach both: call 4 gives kTooLong, call 5 kUnavailable.
platform::FolderResult FailedFolder() {
  return LastFailedCall() % 2 == 0 ? platform::FolderResult::kTooLong
                                   : platform::FolderResult::kUnavailable;
}

// While one lives, its thread's allocations are neither counted nor failed.
FakeWork::FakeWork() { ++t_fakeDepth; }
FakeWork::~FakeWork() { --t_fakeDepth; }

}  // namespace zn::fake

// ---------------------------------------------------------------------------
// The program's allocations. ASan and UBSan still see every block: these
// take them from malloc, which the sanitizers watch.

namespace {

void* Allocate(size_t size) {
  if (zn::fake::FailsNow(zn::fake::Call::kOperatorNew)) return nullptr;
  // malloc(0) may return null, which the callers would take for a failed allocation.
  return malloc(size == 0 ? 1 : size);
}

// Throws at the first failure, without trying an installed new handler.
void* AllocateOrThrow(size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
// The nothrow forms report failure as null; an exception leaving a noexcept function would end the
// program.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// Every form of new here takes its block from malloc, so each delete can simply free it, and none
// passes the countdown.
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
