// files_fake.cpp - the fake backend's half for zninfo: the files that
// zninfo edits and reads (zninfo/host/files.h), over the fake's files.

#include <stdio.h>
#include <string.h>

#include "fake/fake_files.h"
#include "fake/fake_platform.h"
#include "fake/fault_countdown.h"
#include "zninfo/host/files.h"

namespace zn::zninfo {
using fake::State;
}  // namespace zn::zninfo

namespace zn::zninfo {
namespace {

// Returns false in every case, so a caller can end with `condition || Fail(error)` and the error
// is filled only when the condition does not hold. `error` may be null, and a text longer than its
// buffer is cut.
bool Fail(FileError* error) {
  if (error != nullptr) {
    error->code = State().failureCode;
    snprintf(error->text, sizeof(error->text), "%s", State().failureText.c_str());
  }
  return false;
}

FileHandle FailedOpen(FileError* error) {
  Fail(error);
  return platform::kInvalidFile;
}

}  // namespace

// Asks only whether the file exists. A writer's open handle or an entry in lockedFiles does not
// stop it, while platform::OpenForReading refuses both.
FileHandle OpenForReadingShared(const char* path, FileError* error) {
  ZN_FAULT_POINT(kOpenForReadingShared, FailedOpen(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  if (State().files.count(path) == 0) return FailedOpen(error);
  return fake::AddOpenFile(path, false);
}

bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error) {
  // Called directly instead of through ZN_FAULT_POINT because the countdown may shrink `size`; the
  // read then goes on and succeeds with fewer bytes. FakeWork therefore has to be set up by hand
  // on the next line.
  if (fake::FailsNow(fake::Call::kReadSome, &size)) return Fail(error);
  const fake::FakeWork work;
  // Runs before the mutex is taken, so that the hook may itself call the fake's file functions;
  // FileMutex is not recursive and the thread would deadlock on it.
  fake::RunCallHook(fake::HookedCall::kReadSome);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || State().readFails) return Fail(error);
  const std::string& content = State().files[open->path];
  // Zero at or past the end, which is a success with a count of 0 and not an error. With 10 bytes
  // of content, position 8 and size 4, 2 bytes are read; at position 12 none are.
  const uint64_t available = content.size() > open->position ? content.size() - open->position : 0;
  *count = static_cast<uint32_t>(available < size ? available : size);
  memcpy(buffer, content.data() + open->position, *count);
  open->position += *count;
  return true;
}

bool SeekTo(FileHandle file, uint64_t offset) {
  ZN_FAULT_POINT(kSeekTo, false);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr) return false;
  // Not checked against the file's size. A position past the end shows only in the next ReadSome,
  // which then gives 0 bytes.
  open->position = offset;
  return true;
}

bool GetFileIdentity(FileHandle file, FileIdentity* identity) {
  ZN_FAULT_POINT(kGetFileIdentity, false);
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr) return false;
  identity->volume = 1;
  const auto id = State().fileIds.find(open->path);
  // A path without an entry in fileIds gets 0, so two such files report the same identity; a test
  // that must tell them apart has to set their ids.
  identity->file = id == State().fileIds.end() ? 0 : id->second;
  return true;
}

bool MayWrite(const char* path, FileError* error) {
  ZN_FAULT_POINT(kMayWrite, Fail(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  if (State().files.count(name) == 0 && State().directories.count(name) == 0) return Fail(error);
  return State().unwritable.count(name) == 0 || Fail(error);
}

FileHandle CreateNewFile(const char* path, FileError* error) {
  ZN_FAULT_POINT(kCreateNewFile, FailedOpen(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  // Creation is exclusive: a file or folder of that name makes it fail, and the parent folder must
  // already be listed in directories.
  if (State().createNewFileFails || State().files.count(name) != 0 ||
      State().directories.count(name) != 0 || State().directories.count(fake::ParentOf(name)) == 0)
    return FailedOpen(error);
  State().files[name].clear();
  return fake::AddOpenFile(name, true);
}

bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error) {
  ZN_FAULT_POINT(kWriteAll, Fail(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  fake::OpenFile* open = fake::Lookup(file);
  if (open == nullptr || !open->writable) return Fail(error);
  std::string& content = State().files[open->path];
  // writeFailsAfter limits the size of the whole file, not of one write. With a limit of 10 and 8
  // bytes present, writing 5 appends 2 and then fails, so the caller is left with a partly written
  // file.
  const size_t room =
      State().writeFailsAfter > content.size() ? State().writeFailsAfter - content.size() : 0;
  content.append(static_cast<const char*>(data), size < room ? size : room);
  open->position = content.size();
  return size <= room || Fail(error);
}

bool FlushToDisk(FileHandle file, FileError* error) {
  ZN_FAULT_POINT(kFlushToDisk, Fail(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return (fake::Lookup(file) != nullptr && !State().flushFails) || Fail(error);
}

bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool evenReadOnly,
                  FileError* error) {
  ZN_FAULT_POINT(kMoveFileOver, Fail(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  ++State().calls.moveFileOver;
  auto& files = State().files;
  const auto source = files.find(from);
  // Tested before the other conditions, so a busy target is reported as busy even if the move
  // could not have worked anyway. movesBusy counts down: at 2, two moves fail and the third goes
  // through. A target in lockedFiles stays busy until the test removes it.
  if (State().movesBusy > 0 || State().lockedFiles.count(to) != 0) {
    if (State().movesBusy > 0) --State().movesBusy;
    Fail(error);
    if (error != nullptr) error->busy = true;
    return false;
  }
  if (State().moveFails || source == files.end() || State().directories.count(to) != 0 ||
      (!replaceExisting && files.count(to) != 0) ||
      (!evenReadOnly && State().readOnlyFiles.count(to) != 0))
    return Fail(error);
  // The source is erased before the target is stored, so moving a file onto itself keeps its
  // content. Only the content moves; fileIds and readOnlyFiles stay tied to the paths.
  std::string content = std::move(source->second);
  files.erase(source);
  files[to] = std::move(content);
  return true;
}

bool RemoveFile(const char* path, FileError* error) {
  ZN_FAULT_POINT(kRemoveFile, Fail(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  if (State().removeFails.count(path) != 0) return Fail(error);
  // erase returns how many entries it removed, so removing a missing file fails.
  return State().files.erase(path) != 0 || Fail(error);
}

bool CreateFolder(const char* path, FileError* error) {
  ZN_FAULT_POINT(kCreateFolder, Fail(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  if (State().createFolderFails || State().directories.count(name) != 0 ||
      State().files.count(name) != 0 || State().directories.count(fake::ParentOf(name)) == 0)
    return Fail(error);
  State().directories.insert(name);
  return true;
}

bool RemoveEmptyFolder(const char* path, FileError* error) {
  ZN_FAULT_POINT(kRemoveEmptyFolder, Fail(error));
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  const std::string name(path);
  // Looking at direct children is enough as long as every file and folder has its parent listed,
  // which the fake's creating calls demand. A test that fills State directly must list the folders
  // in between itself.
  for (const auto& file : State().files)
    if (fake::ParentOf(file.first) == name) return Fail(error);
  for (const std::string& folder : State().directories)
    if (fake::ParentOf(folder) == name) return Fail(error);
  return State().directories.erase(name) != 0 || Fail(error);
}

// Copies the path unchanged, even for one listed in links. The buffer needs room for the
// terminator too: a path of 9 characters fits in 10 bytes, not in 9.
bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error) {
  ZN_FAULT_POINT(kFollowLinks, Fail(error));
  const size_t length = strlen(path);
  if (length + 1 > size) return Fail(error);
  memcpy(buffer, path, length + 1);
  return true;
}

bool IsLink(const char* path) {
  const fake::FakeWork work;  // answers, never fails
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return State().links.count(path) != 0;
}

bool IsReadOnly(const char* path) {
  const fake::FakeWork work;  // answers, never fails
  std::lock_guard<std::mutex> guard(fake::FileMutex());
  return State().files.count(path) != 0 && State().readOnlyFiles.count(path) != 0;
}

// The handle and both names are ignored; only the countdown and takeOverAccessFails decide the
// answer.
bool TakeOverAccess(FileHandle /*file*/, const char* /*newFile*/, const char* /*oldFile*/,
                    FileError* error) {
  ZN_FAULT_POINT(kTakeOverAccess, Fail(error));
  return !State().takeOverAccessFails || Fail(error);
}

}  // namespace zn::zninfo
