// platform_fake.cpp - the fake backend that unit tests link: the library's calls.
//
// An in-memory stand-in for the operating system: folders, files with share
// semantics, environment, console, version and counter answers, allocations
// that fail on request. File operations are serialised by one mutex so that
// concurrency tests can log from many threads.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/compiler.h"
#include "fake/fake_files.h"
#include "fake/fake_platform.h"
#include "fake/fault_countdown.h"

namespace zn::fake {

// Guards the open file table and the file parts of State(). Lookup, AddOpenFile and
// IsHeldForWriting do not lock it themselves, so their callers must hold it; it is not recursive,
// so a holder must not call a function that takes it.
std::mutex& FileMutex() {
  static std::mutex mutex;
  return mutex;
}

// A handle is an index into this table. Closing only marks the entry, and nothing is taken out
// before ResetAll, so a closed handle is not given out again while one fake platform lives.
std::vector<OpenFile>& OpenFiles() {
  static std::vector<OpenFile> files;
  return files;
}

// Gives null for a negative, unknown or closed handle. The pointer leads into the vector and may
// dangle after the next AddOpenFile, so use it only while FileMutex is still held.
OpenFile* Lookup(platform::FileHandle handle) {
  auto& files = OpenFiles();
  if (handle < 0 || static_cast<size_t>(handle) >= files.size() || !files[handle].open)
    return nullptr;
  return &files[handle];
}

// The position starts at 0, for writers too. The first handle after a reset is 0, so 0 is a valid
// handle.
platform::FileHandle AddOpenFile(const std::string& path, bool writable) {
  OpenFiles().push_back(OpenFile{path, 0, writable, true});
  return static_cast<platform::FileHandle>(OpenFiles().size() - 1);
}

// Cuts at the last backslash: "C:\a\b" gives "C:\a", and a name without one gives an empty string.
// Forward slashes do not separate.
std::string ParentOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool IsHeldForWriting(const std::string& path) {
  if (State().lockedFiles.count(path) != 0) return true;
  for (const OpenFile& file : OpenFiles())
    if (file.open && file.writable && file.path == path) return true;
  return false;
}

namespace {

// Callers of CallOnce asleep while another thread runs the work, and every
// call of CallOnce since the last reset.
std::atomic<int> g_onceSleepers{0};
std::atomic<int> g_onceCalls{0};

// Only the table is cleared under the mutex; State() is replaced outside it, so no other thread
// may be using the fake at this point. g_onceSleepers is left alone because each sleeper takes
// itself off the count when it wakes.
void ResetAll() {
  {
    std::lock_guard<std::mutex> guard(FileMutex());
    OpenFiles().clear();
  }
  State() = FakeState();
  // Without this entry the first MakeFolder or OpenForWriting under the app-data folder would fail
  // for want of a parent.
  State().directories.insert(State().appDataFolder);
  g_onceCalls.store(0);
}

}  // namespace

FakeState& State() {
  static FakeState state;
  return state;
}

int CallersAsleepInCallOnce() { return g_onceSleepers.load(); }
int CallOnceCalls() { return g_onceCalls.load(); }

// Takes FileMutex, so it must not be called with the mutex held. A result above 0 once the tested
// code is done means a handle was left open.
int OpenFileCount() {
  std::lock_guard<std::mutex> guard(FileMutex());
  int count = 0;
  for (const OpenFile& file : OpenFiles()) count += file.open ? 1 : 0;
  return count;
}

// The state is reset at both ends of the scope, so a test neither inherits settings nor leaves any
// behind.
ScopedFakePlatform::ScopedFakePlatform() { ResetAll(); }
ScopedFakePlatform::~ScopedFakePlatform() { ResetAll(); }

}  // namespace zn::fake

namespace zn::platform {

using fake::State;

const char* const kBackendName = "fake";
// fake::ParentOf cuts at the same character; if only one of the two changed, the parents of joined
// paths would no longer be found.
const char kPathSeparator = '\\';

namespace {

// The bytes of the UTF-8 sequence that `lead` starts; 0 for a byte that
// starts none (overlong and out-of-range leads included).
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of one-byte characters.
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  // Leads from F5 up would encode values beyond U+10FFFF, the last code point.
  if (lead >= 0xF0 && lead < 0xF5) return 4;
  return 0;
}

}  // namespace

// UTF-16 units: one for each character of up to three UTF-8 bytes, two for
// one of four. A byte that starts no valid sequence counts as one unit, as
// the replacement character that stands for it would.
size_t NativeLength(const char* utf8) {
  const size_t bytes = strlen(utf8);
  if (!State().countsUtf16) return bytes;
  size_t units = 0;
  for (size_t at = 0; at < bytes;) {
    size_t length = SequenceLength(static_cast<unsigned char>(utf8[at]));
    // A sequence cut off by the end of the text is invalid. The bytes E2 82 alone count as 2
    // units: E2 lacks its third byte, and 82 starts nothing.
    if (at + length > bytes) length = 0;
    // Each following byte must have the form 10xxxxxx. Setting length to 0 also ends this loop.
    for (size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(utf8[at + i]) & 0xC0) != 0x80) length = 0;
    // An invalid byte counts as one unit and the scan moves on by that byte alone, so a valid
    // character right after it is still recognised. One character each of 1, 2 and 4 bytes makes 7
    // bytes but 1 + 1 + 2 = 4 units.
    units += length == 4 ? 2 : 1;
    at += length == 0 ? 1 : length;
  }
  return units;
}

size_t MaxPathLength() { return State().maxPathLength; }

void DisableThreadNotifications(void* /*module*/) { ++State().calls.disableThreadNotifications; }

FolderResult GetAppDataFolder(char* buffer, size_t size) {
  ZN_FAULT_POINT(kGetAppDataFolder, fake::FailedFolder());
  ++State().calls.getAppDataFolder;
  const std::string& folder = State().appDataFolder;
  if (!State().appDataAvailable) return FolderResult::kUnavailable;
  if (folder.size() + 1 > size) return FolderResult::kTooLong;
  memcpy(buffer, folder.c_str(), folder.size() + 1);
  return FolderResult::kOk;
}

bool PathExists(const char* path) {
  const fake::FakeWork work;  // answers, never fails
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return State().directories.count(path) != 0 || State().files.count(path) != 0;
}

bool MakeFolder(const char* path) {
  ZN_FAULT_POINT(kMakeFolder, false);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.makeFolder;
  const std::string name(path);
  if (State().directories.count(name) != 0 || State().files.count(name) != 0) return false;
  // Makes one level only; a caller that needs a deeper path has to create its folders from the top
  // down.
  if (State().directories.count(fake::ParentOf(name)) == 0) return false;
  State().directories.insert(name);
  return true;
}

bool GetEnvironmentValue(const char* name, char* buffer, size_t size) {
  ZN_FAULT_POINT(kGetEnvironmentValue, false);
  ++State().calls.getEnvironmentValue;
  auto found = State().environment.find(name);
  // An empty value counts as not set, and one that does not fit with its terminator is refused
  // whole; the buffer is not touched in either case.
  if (found == State().environment.end() || found->second.empty() ||
      found->second.size() + 1 > size)
    return false;
  memcpy(buffer, found->second.c_str(), found->second.size() + 1);
  return true;
}

void OpenConsoleWindow() { ++State().calls.openConsoleWindow; }

FileHandle OpenForReading(const char* path) {
  ZN_FAULT_POINT(kOpenForReading, kInvalidFile);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.openForReading;
  if (State().files.count(path) == 0 || fake::IsHeldForWriting(path)) return kInvalidFile;
  return fake::AddOpenFile(path, false);
}

FileHandle OpenForWriting(const char* path, OpenMode mode) {
  ZN_FAULT_POINT(kOpenForWriting, kInvalidFile);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.openForWriting;
  const std::string name(path);
  if (State().directories.count(name) != 0) return kInvalidFile;
  if (State().directories.count(fake::ParentOf(name)) == 0) return kInvalidFile;
  if (fake::IsHeldForWriting(name)) return kInvalidFile;
  // Readers count here as well, so an open reader keeps a writer out. IsHeldForWriting above sees
  // only writers and locked files.
  for (const fake::OpenFile& file : fake::OpenFiles())
    if (file.open && file.path == name) return kInvalidFile;  // no write sharing
  // The lookup creates a missing file in either case; kCreateAlways also empties an existing one.
  // The new handle starts at position 0, so a caller that wants to append must call SeekToEnd
  // first or it overwrites the beginning.
  std::string& content = State().files[name];
  if (mode == OpenMode::kCreateAlways) content.clear();
  return fake::AddOpenFile(name, true);
}

bool FileSizeOf(FileHandle file, uint64_t* size) {
  ZN_FAULT_POINT(kFileSizeOf, false);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().fileSizeFails) return false;
  *size = State().files[open->path].size();
  return true;
}

bool ReadBytes(FileHandle file, void* buffer, uint32_t size) {
  // Kept because FailsNow may cut `size`; comparing with the cut value would let a shortened read
  // pass as complete.
  const uint32_t asked = size;
  if (fake::FailsNow(fake::Call::kReadBytes, &size)) return false;
  const fake::FakeWork work;
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.readBytes;
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().readFails) return false;
  const std::string& content = State().files[open->path];
  const uint64_t available = content.size() > open->position ? content.size() - open->position : 0;
  const uint64_t count = available < size ? available : size;
  // A short read still fills part of the buffer and moves the position before it is reported as a
  // failure. Asking for 4 bytes at position 8 of 10 copies 2, leaves the position at 10 and
  // returns false.
  memcpy(buffer, content.data() + open->position, count);
  open->position += count;
  return count == asked;  // as the real backends: all of it, or a failure
}

bool SeekToEnd(FileHandle file) {
  ZN_FAULT_POINT(kSeekToEnd, false);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().seekFails) return false;
  open->position = State().files[open->path].size();
  return true;
}

uint32_t WriteBytes(FileHandle file, const void* data, uint32_t size) {
  ZN_FAULT_POINT(kWriteBytes, 0u);
  // Called without FileMutex, so that a hook can hold this thread here while other threads go on
  // using the files.
  fake::RunCallHook(fake::HookedCall::kWriteBytes);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.writeBytes;
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || !open->writable) return 0;
  // writeBytesRoom is a budget shared by all files. With room for 5, a write of 3 is complete and
  // leaves 2; a following write of 4 stores 2 and returns 2, and later ones return 0.
  if (State().writeBytesRoom < size) size = static_cast<uint32_t>(State().writeBytesRoom);
  // SIZE_MAX stands for no limit and must stay as it is; subtracting from it would turn it into a
  // real budget.
  if (State().writeBytesRoom != SIZE_MAX) State().writeBytesRoom -= size;
  std::string& content = State().files[open->path];
  // Writes go to the handle's position and may overwrite. If the file has become shorter than that
  // position, resize fills the gap with zero bytes.
  if (content.size() < open->position + size) content.resize(open->position + size);
  memcpy(&content[open->position], data, size);
  open->position += size;
  return size;
}

// Closing an unknown or already closed handle changes no file, but the call is still counted.
void CloseFile(FileHandle file) {
  const fake::FakeWork work;  // never fails
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.closeFile;
  if (fake::OpenFile* open = fake::Lookup(file)) open->open = false;
}

namespace {
std::recursive_mutex* AsMutex(Lock* lock) {
  return reinterpret_cast<std::recursive_mutex*>(lock->storage);
}
}  // namespace

static_assert(sizeof(std::recursive_mutex) <= sizeof(Lock::storage),
              "Lock storage too small for the fake's mutex");

// Builds the mutex inside the caller's raw storage, so this must run before the first EnterLock.
// The mutex is recursive: a thread may enter again while holding it and must leave as many times
// as it entered.
void InitLock(Lock* lock) { new (lock->storage) std::recursive_mutex(); }
void EnterLock(Lock* lock) { AsMutex(lock)->lock(); }
void LeaveLock(Lock* lock) { AsMutex(lock)->unlock(); }

void InitSharedLock(void* section) {
  ++State().calls.initSharedLock;
  CRITICAL_SECTION* lock = static_cast<CRITICAL_SECTION*>(section);
  memset(lock, 0, sizeof(*lock));
  // An unowned CRITICAL_SECTION has a LockCount of -1, so clearing the memory alone would not make
  // it look ready for use.
  lock->LockCount = -1;
}
void DeleteSharedLock(void* section) {
  ++State().calls.deleteSharedLock;
  memset(section, 0, kSharedLockSize);
}

// One-time work as the real backends do it: late callers sleep on a
// condition variable, and the fake counts them while they sleep, so that a
// test can tell a caller that waits in the system from one that spins.
namespace {

// kOnceNotRun is 0, so a flag with zeroed storage is ready for CallOnce without ResetOnceFlag.
enum : int32_t { kOnceNotRun, kOnceRunning, kOnceDone };

std::mutex& OnceMutex() {
  static std::mutex mutex;
  return mutex;
}
// One mutex and one condition variable serve every flag, so a sleeper may be woken by the end of
// another flag's work and has to check its own state again.
std::condition_variable& OnceDone() {
  static std::condition_variable done;
  return done;
}
int32_t* AsOnceState(OnceFlag* flag) { return reinterpret_cast<int32_t*>(flag->storage); }

}  // namespace

void CallOnce(OnceFlag* flag, OnceWork work, void* context) {
  ++fake::g_onceCalls;
  int32_t* state = AsOnceState(flag);
  // The acquire pairs with the release store at the end, so a caller that returns here without
  // locking sees everything the work wrote.
  if (base::LoadAcquire(state) == kOnceDone) return;
  std::unique_lock<std::mutex> lock(OnceMutex());
  while (base::LoadAcquire(state) == kOnceRunning) {
    ++fake::g_onceSleepers;
    OnceDone().wait(lock);
    --fake::g_onceSleepers;
  }
  // Decides between the callers that were not turned away above: those woken after the work find
  // it done and return, and the one that finds the flag not run claims it while holding the mutex.
  if (base::LoadAcquire(state) != kOnceNotRun) return;
  base::StoreRelaxed(state, kOnceRunning);
  // The work runs unlocked, so it may use CallOnce on other flags and late callers can reach the
  // wait. Calling CallOnce on the same flag from inside the work would wait forever.
  lock.unlock();
  work(context);
  lock.lock();
  // Stored with the mutex held, so that no caller can see the work running and then fall asleep
  // after the notification has already gone out.
  base::StoreRelease(state, kOnceDone);
  OnceDone().notify_all();
}

// Only for a flag whose work is not running; otherwise the next caller would start the work a
// second time alongside the first.
void ResetOnceFlag(OnceFlag* flag) { base::StoreRelease(AsOnceState(flag), kOnceNotRun); }

bool QueryVersion(VersionRecord* record) {
  ZN_FAULT_POINT(kQueryVersion, false);
  ++State().calls.queryVersion;
  // The caller's recordSize picks the form of the record. With versionRejectsExtended the larger
  // one is refused, which lets a test drive a caller's second try with 148 bytes.
  const uint32_t size = record->recordSize;
  if (State().versionFails) return false;
  if (size == sizeof(OSVERSIONINFOEXA) && State().versionRejectsExtended) return false;
  if (size != sizeof(OSVERSIONINFOEXA) && size != 148) return false;
  // Copies only as much as the caller's record holds and leaves its first four bytes as they were;
  // for a size of 148, that is 144 bytes from offset 4.
  memcpy(reinterpret_cast<char*>(record) + 4, reinterpret_cast<const char*>(&State().version) + 4,
         size - 4);
  return true;
}

KernelVersionResult QueryKernelVersion(uint32_t* major, uint32_t* minor) {
  ZN_FAULT_POINT(kQueryKernelVersion, KernelVersionResult::kFailed);
  fake::RunCallHook(fake::HookedCall::kQueryKernelVersion);
  ++State().calls.queryKernelVersion;
  // The outputs are written only on kOk; with other results the caller's variables keep their old
  // values.
  if (State().kernelResult == KernelVersionResult::kOk) {
    *major = State().kernelMajor;
    *minor = State().kernelMinor;
  }
  return State().kernelResult;
}

bool QueryCounterFrequency(int64_t* ticksPerSecond) {
  ZN_FAULT_POINT(kQueryCounterFrequency, false);
  ++State().calls.queryCounterFrequency;
  if (State().frequencyFails) return false;
  *ticksPerSecond = State().frequency;
  return true;
}

void* AllocateBlock(size_t size) {
  ZN_FAULT_POINT(kAllocateBlock, nullptr);
  ++State().calls.allocateBlock;
  // Fails by size, apart from the countdown: with failAllocationsFrom at 1000, a request for 999
  // bytes is passed to malloc and one for 1000 gets null. The refused request is still counted in
  // allocateBlock.
  if (size >= State().failAllocationsFrom) return nullptr;
  return malloc(size);
}
// A null block is counted too, though free does nothing with it.
void FreeBlock(void* block) {
  ++State().calls.freeBlock;
  free(block);
}

}  // namespace zn::platform

// ---------------------------------------------------------------------------
// Call hooks, for concurrency tests

namespace zn::fake {
namespace {
std::atomic<CallHook> g_callHook{nullptr};
}  // namespace

// There is one hook for all threads. The destructor clears it and does not restore an earlier one,
// so these scopes must not be nested.
ScopedCallHook::ScopedCallHook(CallHook hook) { g_callHook.store(hook); }
ScopedCallHook::~ScopedCallHook() { g_callHook.store(nullptr); }

void RunCallHook(HookedCall call) {
  // The pointer is loaded once, so a hook cleared by another thread between the test and the call
  // cannot lead to a call through null. A hook already started may still be running when its scope
  // ends, so join the threads first.
  if (const CallHook hook = g_callHook.load()) hook(call);
}

}  // namespace zn::fake
