// platform_fake.cpp - the fake backend that unit tests link.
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

#include "platform/fake/fake_platform.h"

namespace zn::fake {
namespace {

// Answers platform calls out of one FakeState, which a test fills in, and a table of open files
// whose indexes serve as handles. A file's bytes live only in State().files under its path; an
// open entry adds a position and access, so handles on one path see the same content. Opens check
// folders and sharing before they add an entry, and the later calls find it again through Lookup.
// Switches in the state make chosen calls fail. One-time work runs apart from the files, under its
// own mutex and condition variable. ResetAll must run while no other thread uses the fake.
struct OpenFile {
  std::string path;
  // In bytes. SeekTo sets it unchecked, so it may lie past the end of the content.
  uint64_t position = 0;
  bool writable = false;
  // Cleared on close while the entry stays in the table, so the indexes of other handles do not
  // shift.
  bool open = false;
};

// Not recursive: Lookup, AddOpenFile and IsHeldForWriting expect the caller to hold it, and a
// function that takes it must not call another that does.
std::mutex& FileMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers of CallOnce asleep while another thread runs the work, and every
// call of CallOnce since the last reset.
std::atomic<int> g_onceSleepers{0};
std::atomic<int> g_onceCalls{0};

std::vector<OpenFile>& OpenFiles() {
  static std::vector<OpenFile> files;
  return files;
}

// Null for a handle that is negative, past the table or already closed. The pointer goes stale
// when AddOpenFile grows the vector, so use it only under the lock it was found under.
OpenFile* Lookup(platform::FileHandle handle) {
  auto& files = OpenFiles();
  if (handle < 0 || static_cast<size_t>(handle) >= files.size() || !files[handle].open)
    return nullptr;
  return &files[handle];
}

// The handle is the new entry's index: 0 for the first file after a reset, 1 for the second.
// Closed slots are not reused, so a stale handle cannot reach another file before the next reset.
platform::FileHandle AddOpenFile(const std::string& path, bool writable) {
  OpenFiles().push_back(OpenFile{path, 0, writable, true});
  return static_cast<platform::FileHandle>(OpenFiles().size() - 1);
}

// "C:\a\b" gives "C:\a"; a path without a backslash gives an empty string, which names no folder
// unless a test adds one.
std::string ParentOf(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Counts both the other processes that a test scripts in lockedFiles and the fake's own open
// writable handles; readers do not count.
bool IsHeldForWriting(const std::string& path) {
  if (State().lockedFiles.count(path) != 0) return true;
  for (const OpenFile& file : OpenFiles())
    if (file.open && file.writable && file.path == path) return true;
  return false;
}

void ResetAll() {
  {
    std::lock_guard<std::mutex> guard(FileMutex());
    OpenFiles().clear();
  }
  State() = FakeState();
  // A fresh state knows no folders at all. With this one in place a folder can be made inside it,
  // since creation requires the parent to exist.
  State().directories.insert(State().appDataFolder);
  // g_onceSleepers is left alone: it is a live count that each sleeper takes itself out of on
  // waking.
  g_onceCalls.store(0);
}

}  // namespace

// A reset assigns to this same object, so references to it stay valid while its contents are
// replaced.
FakeState& State() {
  static FakeState state;
  return state;
}

int CallersAsleepInCallOnce() { return g_onceSleepers.load(); }
int CallOnceCalls() { return g_onceCalls.load(); }

int OpenFileCount() {
  std::lock_guard<std::mutex> guard(FileMutex());
  int count = 0;
  for (const OpenFile& file : OpenFiles()) count += file.open ? 1 : 0;
  return count;
}

ScopedFakePlatform::ScopedFakePlatform() { ResetAll(); }
ScopedFakePlatform::~ScopedFakePlatform() { ResetAll(); }

}  // namespace zn::fake

namespace zn::platform {

using fake::State;

const char* const kBackendName = "fake";
const char kPathSeparator = '\\';

namespace {

// The bytes of the UTF-8 sequence that `lead` starts; 0 for a byte that
// starts none (overlong and out-of-range leads included).
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms of
  // ASCII, so all of them fall through to 0.
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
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
    // A sequence cut off by the end of the text is invalid; this also keeps the loop below from
    // reading beyond the text.
    if (at + length > bytes) length = 0;
    for (size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(utf8[at + i]) & 0xC0) != 0x80) length = 0;
    // The bytes C3 A9 add one unit and F0 9F 98 80 add two. C3 followed by 'a' adds one for the
    // stray byte, then one for the 'a'.
    units += length == 4 ? 2 : 1;
    // An invalid lead advances by one byte only, so the byte after it is judged on its own and the
    // loop still moves on.
    at += length == 0 ? 1 : length;
  }
  return units;
}

// 0 stands for no limit: CheckInstanceIndex then skips its whole-path check.
size_t MaxPathLength() { return State().maxPathLength; }

void DisableThreadNotifications(void* /*module*/) { ++State().calls.disableThreadNotifications; }

FolderResult GetAppDataFolder(char* buffer, size_t size) {
  ++State().calls.getAppDataFolder;
  const std::string& folder = State().appDataFolder;
  if (!State().appDataAvailable) return FolderResult::kUnavailable;
  // The size includes the NUL: the default folder has 27 characters and needs 28 bytes. On failure
  // the buffer is left untouched.
  if (folder.size() + 1 > size) return FolderResult::kTooLong;
  memcpy(buffer, folder.c_str(), folder.size() + 1);
  return FolderResult::kOk;
}

bool PathExists(const char* path) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return State().directories.count(path) != 0 || State().files.count(path) != 0;
}

bool MakeDirectory(const char* path) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.makeDirectory;
  const std::string name(path);
  if (State().directories.count(name) != 0 || State().files.count(name) != 0) return false;
  // Makes one level only; a missing parent is not created along the way.
  if (State().directories.count(fake::ParentOf(name)) == 0) return false;
  State().directories.insert(name);
  return true;
}

bool GetEnvironmentValue(const char* name, char* buffer, size_t size) {
  ++State().calls.getEnvironmentValue;
  auto found = State().environment.find(name);
  // An empty value counts as unset, and one that does not fit is refused rather than cut.
  if (found == State().environment.end() || found->second.empty() ||
      found->second.size() + 1 > size)
    return false;
  memcpy(buffer, found->second.c_str(), found->second.size() + 1);
  return true;
}

void OpenConsole() { ++State().calls.openConsole; }

FileHandle OpenForReading(const char* path) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.openForReading;
  if (State().files.count(path) == 0 || fake::IsHeldForWriting(path)) return kInvalidFile;
  return fake::AddOpenFile(path, false);
}

FileHandle OpenForWriting(const char* path, OpenMode mode) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.openForWriting;
  const std::string name(path);
  if (State().directories.count(name) != 0) return kInvalidFile;
  if (State().directories.count(fake::ParentOf(name)) == 0) return kInvalidFile;
  if (fake::IsHeldForWriting(name)) return kInvalidFile;
  // Writable handles were caught above, so this stops a writer while a reader has the file open.
  // It also means that a caller must close its own handle before opening the file again, as
  // OpenLogFile does before it empties a large log.
  for (const fake::OpenFile& file : fake::OpenFiles())
    if (file.open && file.path == name) return kInvalidFile;  // no write sharing
  // Creates the file if it is missing, and comes after every refusal so that a failed open leaves
  // no empty file behind.
  std::string& content = State().files[name];
  if (mode == OpenMode::kCreateAlways) content.clear();
  // The position starts at 0 even when old content is kept, so a caller that wants to append must
  // call SeekToEnd first.
  return fake::AddOpenFile(name, true);
}

bool GetFileSize(FileHandle file, uint64_t* size) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().fileSizeFails) return false;
  *size = State().files[open->path].size();
  return true;
}

bool ReadFile(FileHandle file, void* buffer, uint32_t size) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.readFile;
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().readFails) return false;
  const std::string& content = State().files[open->path];
  // Compared before subtracting, because the unsigned difference would wrap for a position past
  // the end. With 10 bytes of content, position 8 and size 4, two bytes are copied. The answer is
  // still true, and the short count is not reported.
  const uint64_t available = content.size() > open->position ? content.size() - open->position : 0;
  const uint64_t count = available < size ? available : size;
  memcpy(buffer, content.data() + open->position, count);
  open->position += count;
  return true;
}

bool SeekToEnd(FileHandle file) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().seekFails) return false;
  open->position = State().files[open->path].size();
  return true;
}

bool WriteFile(FileHandle file, const void* data, uint32_t size) {
  fake::RunCallHook(fake::HookedCall::kWriteFile);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.writeFile;
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || !open->writable) return false;
  std::string& content = State().files[open->path];
  // Grows the content only as far as needed: 10 bytes, position 8 and size 4 give 12, with bytes 8
  // and 9 overwritten. A gap before the position would be filled with NULs.
  if (content.size() < open->position + size) content.resize(open->position + size);
  memcpy(&content[open->position], data, size);
  open->position += size;
  return true;
}

void CloseFile(FileHandle file) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.closeFile;
  if (fake::OpenFile* open = fake::Lookup(file)) open->open = false;
}

namespace {
// Valid only after InitLock has constructed the mutex in the storage.
std::recursive_mutex* AsMutex(Lock* lock) {
  return reinterpret_cast<std::recursive_mutex*>(lock->storage);
}
}  // namespace

static_assert(sizeof(std::recursive_mutex) <= sizeof(Lock::storage),
              "Lock storage too small for the fake's mutex");

// Recursive, as a Windows critical section is: the thread that holds the lock may enter it again.
void InitLock(Lock* lock) { new (lock->storage) std::recursive_mutex(); }
void EnterLock(Lock* lock) { AsMutex(lock)->lock(); }
void LeaveLock(Lock* lock) { AsMutex(lock)->unlock(); }

void InitSharedLock(CRITICAL_SECTION* lock) {
  ++State().calls.initSharedLock;
  memset(lock, 0, sizeof(*lock));
  // Sets an initialised lock apart from a deleted one, whose fields are all zero.
  lock->LockCount = -1;
}
void DeleteSharedLock(CRITICAL_SECTION* lock) {
  ++State().calls.deleteSharedLock;
  memset(lock, 0, sizeof(*lock));
}

// One-time work as the real backends do it: late callers sleep on a
// condition variable, and the fake counts them while they sleep, so that a
// test can tell a caller that waits in the system from one that spins.
namespace {

// kOnceNotRun is 0, so a flag with zeroed storage is ready for use.
enum : int { kOnceNotRun, kOnceRunning, kOnceDone };

std::mutex& OnceMutex() {
  static std::mutex mutex;
  return mutex;
}
// Shared by all flags, so finishing one flag's work also wakes the waiters of others; they check
// their own state again and go back to sleep.
std::condition_variable& OnceDone() {
  static std::condition_variable done;
  return done;
}
int* AsOnceState(OnceFlag* flag) { return reinterpret_cast<int*>(flag->storage); }

}  // namespace

// The first caller moves the flag from not run to running, does the work and marks it done; the
// others return at once or sleep until then. The work must not throw, which would leave the flag
// running for good, nor call CallOnce on the same flag, which would wait for itself.
void CallOnce(OnceFlag* flag, OnceWork work, void* context) {
  ++fake::g_onceCalls;
  int* state = AsOnceState(flag);
  // Pairs with the release store at the end, so a caller that returns here sees everything the
  // work wrote.
  if (__atomic_load_n(state, __ATOMIC_ACQUIRE) == kOnceDone) return;
  std::unique_lock<std::mutex> lock(OnceMutex());
  while (__atomic_load_n(state, __ATOMIC_ACQUIRE) == kOnceRunning) {
    // Raised with the mutex held, which only the wait releases, so the finishing thread cannot
    // notify between the state check and the sleep.
    ++fake::g_onceSleepers;
    OnceDone().wait(lock);
    --fake::g_onceSleepers;
  }
  if (__atomic_load_n(state, __ATOMIC_ACQUIRE) != kOnceNotRun) return;
  __atomic_store_n(state, kOnceRunning, __ATOMIC_RELAXED);
  // The work runs unlocked so that late callers can get as far as sleeping and being counted, and
  // so that the work may use other flags.
  lock.unlock();
  work(context);
  lock.lock();
  __atomic_store_n(state, kOnceDone, __ATOMIC_RELEASE);
  OnceDone().notify_all();
}

// Wakes nobody, so call it only while no thread is inside CallOnce for this flag.
void ResetOnceFlag(OnceFlag* flag) {
  __atomic_store_n(AsOnceState(flag), kOnceNotRun, __ATOMIC_RELEASE);
}

bool QueryVersion(OSVERSIONINFOEXA* record) {
  ++State().calls.queryVersion;
  const uint32_t size = record->dwOSVersionInfoSize;
  if (State().versionFails) return false;
  if (size == sizeof(OSVERSIONINFOEXA) && State().versionRejectsExtended) return false;
  if (size != sizeof(OSVERSIONINFOEXA) && size != 148) return false;
  // Skips the leading size field, which stays as the caller set it. For a 148-byte record 144
  // bytes are copied and the extended tail is not touched.
  memcpy(reinterpret_cast<char*>(record) + 4, reinterpret_cast<const char*>(&State().version) + 4,
         size - 4);
  return true;
}

KernelVersionResult QueryKernelVersion(uint32_t* major, uint32_t* minor) {
  fake::RunCallHook(fake::HookedCall::kQueryKernelVersion);
  ++State().calls.queryKernelVersion;
  // The numbers are written only for kOk; otherwise the caller's values stand.
  if (State().kernelResult == KernelVersionResult::kOk) {
    *major = State().kernelMajor;
    *minor = State().kernelMinor;
  }
  return State().kernelResult;
}

bool QueryCounterFrequency(int64_t* ticksPerSecond) {
  // Counted even when the query fails, so a test can see znPerfCounterToMs ask again after a
  // failure.
  ++State().calls.queryCounterFrequency;
  if (State().frequencyFails) return false;
  *ticksPerSecond = State().frequency;
  return true;
}

void* AllocateBlock(size_t size) {
  ++State().calls.allocateBlock;
  // A threshold of 0 makes every allocation fail; the attempt is counted either way.
  if (size >= State().failAllocationsFrom) return nullptr;
  return malloc(size);
}
void FreeBlock(void* block) {
  ++State().calls.freeBlock;
  free(block);
}

}  // namespace zn::platform

// ===========================================================================
// Files that zninfo edits and reads while the library may be running.

namespace zn::platform {
namespace {

// Answers false in every case, so that callers can write "condition || Fail(error)". The code and
// text are the scripted ones, whatever the actual reason; a null `error` is allowed.
bool Fail(FileError* error) {
  if (error != nullptr) {
    error->code = State().failureCode;
    snprintf(error->text, sizeof(error->text), "%s", State().failureText.c_str());
  }
  return false;
}

FileHandle FailedOpen(FileError* error) {
  Fail(error);
  return kInvalidFile;
}

}  // namespace

// Unlike OpenForReading, it ignores writers and lockedFiles, so a file that is being written can
// be read. The handle still blocks a later OpenForWriting of the same path.
FileHandle OpenForReadingShared(const char* path, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  if (State().files.count(path) == 0) return FailedOpen(error);
  return fake::AddOpenFile(path, false);
}

bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error) {
  fake::RunCallHook(fake::HookedCall::kReadSome);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().readFails) return Fail(error);
  const std::string& content = State().files[open->path];
  const uint64_t available = content.size() > open->position ? content.size() - open->position : 0;
  *count = static_cast<uint32_t>(available < size ? available : size);
  // At the end of the file the count is 0 and the call still succeeds; that is how a reader learns
  // to stop.
  memcpy(buffer, content.data() + open->position, *count);
  open->position += *count;
  return true;
}

bool SeekTo(FileHandle file, uint64_t offset) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr) return false;
  open->position = offset;
  return true;
}

bool GetFileIdentity(FileHandle file, FileIdentity* identity) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr) return false;
  identity->volume = 1;
  const auto id = State().fileIds.find(open->path);
  // Looked up by name, so files without an entry all share identity 0, and a move does not carry
  // an identity along.
  identity->file = id == State().fileIds.end() ? 0 : id->second;
  return true;
}

bool MayWrite(const char* path, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  if (State().files.count(name) == 0 && State().directories.count(name) == 0) return Fail(error);
  return State().unwritable.count(name) == 0 || Fail(error);
}

FileHandle CreateNewFile(const char* path, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  if (State().createNewFileFails || State().files.count(name) != 0 ||
      State().directories.count(name) != 0 || State().directories.count(fake::ParentOf(name)) == 0)
    return FailedOpen(error);
  State().files[name].clear();
  return fake::AddOpenFile(name, true);
}

bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || !open->writable) return Fail(error);
  std::string& content = State().files[open->path];
  // The limit applies to the file's whole content, not to one call: with a limit of 10, 8 bytes
  // present and 5 to write, two are stored and the call fails. Filling the room exactly succeeds.
  const size_t room =
      State().writeFailsAfter > content.size() ? State().writeFailsAfter - content.size() : 0;
  // Appends whatever the position is, where WriteFile writes at the position.
  content.append(static_cast<const char*>(data), size < room ? size : room);
  open->position = content.size();
  return size <= room || Fail(error);
}

bool FlushToDisk(FileHandle file, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return (fake::Lookup(file) != nullptr && !State().flushFails) || Fail(error);
}

bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool evenReadOnly,
                  FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  auto& files = State().files;
  const auto source = files.find(from);
  // Everything is checked before anything changes, so a failed move leaves both names as they
  // were.
  if (State().moveFails || source == files.end() || State().lockedFiles.count(to) != 0 ||
      State().directories.count(to) != 0 || (!replaceExisting && files.count(to) != 0) ||
      (!evenReadOnly && State().readOnlyFiles.count(to) != 0))
    return Fail(error);
  std::string content = std::move(source->second);
  // Erased before the target is stored, so that moving a file onto its own name keeps its content.
  // Only the bytes move: read-only marks and identities stay with the names.
  files.erase(source);
  files[to] = std::move(content);
  return true;
}

bool RemoveFile(const char* path, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  if (State().removeFails.count(path) != 0) return Fail(error);
  // erase answers how many entries went, so removing a missing file fails.
  return State().files.erase(path) != 0 || Fail(error);
}

bool CreateFolder(const char* path, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  if (State().createFolderFails || State().directories.count(name) != 0 ||
      State().files.count(name) != 0 || State().directories.count(fake::ParentOf(name)) == 0)
    return Fail(error);
  State().directories.insert(name);
  return true;
}

bool RemoveEmptyFolder(const char* path, FileError* error) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  // Looks at direct children only, files first and then folders; either kind keeps the folder in
  // place.
  for (const auto& file : State().files)
    if (fake::ParentOf(file.first) == name) return Fail(error);
  for (const std::string& folder : State().directories)
    if (fake::ParentOf(folder) == name) return Fail(error);
  return State().directories.erase(name) != 0 || Fail(error);
}

bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error) {
  const size_t length = strlen(path);
  if (length + 1 > size) return Fail(error);
  // The path is answered as given, even when the name is listed in `links`.
  memcpy(buffer, path, length + 1);
  return true;
}

bool IsLink(const char* path) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return State().links.count(path) != 0;
}

bool IsReadOnly(const char* path) {
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return State().files.count(path) != 0 && State().readOnlyFiles.count(path) != 0;
}

bool TakeOverAccess(FileHandle /*file*/, const char* /*newFile*/, const char* /*oldFile*/,
                    FileError* error) {
  return !State().takeOverAccessFails || Fail(error);
}

}  // namespace zn::platform

// ---------------------------------------------------------------------------
// Call hooks, for concurrency tests

namespace zn::fake {
namespace {
// Atomic because the test's thread sets it while other threads may be making calls.
std::atomic<CallHook> g_callHook{nullptr};
}  // namespace

ScopedCallHook::ScopedCallHook(CallHook hook) { g_callHook.store(hook); }
// Leaves no hook installed rather than bringing back an earlier one.
ScopedCallHook::~ScopedCallHook() { g_callHook.store(nullptr); }

void RunCallHook(HookedCall call) {
  // Loaded once into a local, so that a hook removed between the check and the call cannot turn
  // into a call through null.
  if (const CallHook hook = g_callHook.load()) hook(call);
}

}  // namespace zn::fake
