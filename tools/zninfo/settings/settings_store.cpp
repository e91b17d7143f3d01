// settings_store.cpp - reading the settings file and putting a new one in its place.

#include "zninfo/settings/settings_store.h"

#include <thread>

namespace zn::zninfo {
namespace {

std::string Reason(const FileError& error) { return error.text; }

// A lock file seen again after this long is another editor's for certain.
constexpr std::chrono::milliseconds kLockRetry{10};

// The library holds the file for the moment it takes to read it.
constexpr std::chrono::milliseconds kMoveRetry{5};

// Room for any path an editor is given, and for the target of its link.
constexpr size_t kLongestPath = 32768;

}  // namespace

FileRead ReadSmallFile(const std::string& path, size_t limit) {
  FileRead result;
  if (!platform::PathExists(path.c_str())) return result;
  FileError error;
  const platform::FileHandle file = OpenForReadingShared(path.c_str(), &error);
  if (file == platform::kInvalidFile) {
    result.state = FileState::kUnreadable;
    result.why = Reason(error);
    return result;
  }
  result.state = FileState::kRead;
  char buffer[4096];
  for (;;) {
    uint32_t count = 0;
    if (!ReadSome(file, buffer, sizeof(buffer), &count, &error)) {
      result = FileRead{FileState::kUnreadable, {}, Reason(error)};
      break;
    }
    if (count == 0 || result.bytes.size() > limit) break;
    result.bytes.append(buffer, count);
  }
  platform::CloseFile(file);
  return result;
}

FileLock::FileLock(std::string path, Links links)
    : path_(std::move(path)), links_(links), file_(path_) {
  lock_ = file_ + kLockSuffix;
  if (links_ == Links::kRefuse) return;
  std::string target(kLongestPath, '\0');
  FileError error;
  if (FollowLinks(path_.c_str(), &target[0], target.size(), &error))
    file_ = target.c_str();
  else
    followError_ = "cannot follow the link " + path_ + ": " + Reason(error);
  lock_ = file_ + kLockSuffix;
}

FileLock::~FileLock() {
  Close();
  if (created_ && !moved_) RemoveFile(lock_.c_str(), nullptr);
}

void FileLock::Close() {
  if (handle_ != platform::kInvalidFile) platform::CloseFile(handle_);
  handle_ = platform::kInvalidFile;
}

StoreResult FileLock::Take(std::chrono::milliseconds patience) {
  if (!followError_.empty()) return {false, followError_};
  // The move replaces a link that comes meanwhile, never what it names; this
  // look only says so in words.
  if (links_ == Links::kRefuse && IsLink(path_.c_str()))
    return {false, path_ + " is a symbolic link, and zninfo writes no file of its own through one"};
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    FileError error;
    handle_ = CreateNewFile(lock_.c_str(), &error);
    if (handle_ != platform::kInvalidFile) {
      created_ = true;
      return {true, {}};
    }
    if (!platform::PathExists(lock_.c_str()))
      return {false, "cannot create " + lock_ + ": " + Reason(error)};
    if (std::chrono::steady_clock::now() >= deadline)
      return {false, lock_ +
                         " exists: another zninfo is changing the file, or one was stopped "
                         "while it did (remove it if no zninfo runs)"};
    std::this_thread::sleep_for(kLockRetry);
  }
}

FileRead FileLock::Read(size_t limit) const {
  FileRead read = ReadSmallFile(file_, limit);
  read.readOnly = read.state == FileState::kRead && IsReadOnly(file_.c_str());
  return read;
}

StoreResult FileLock::Replace(const std::string& bytes, bool replaceExisting, bool evenReadOnly) {
  FileError error;
  // Before the first byte: the new content may hold what only the old
  // file's readers may see.
  const char* const old = links_ == Links::kFollow ? file_.c_str() : nullptr;
  if (!TakeOverAccess(handle_, lock_.c_str(), old, &error))
    return {false, "cannot give " + lock_ + " the owner and permissions of " + file_ + ": " +
                       Reason(error)};
  if (!WriteAll(handle_, bytes.data(), bytes.size(), &error) || !FlushToDisk(handle_, &error))
    return {false, "cannot write " + lock_ + ": " + Reason(error)};
  Close();
  // Windows replaces no file that another process has open, and a process
  // that loads the library opens this one for a moment: such a move changed
  // nothing and is made again, for a while.
  const auto deadline = std::chrono::steady_clock::now() + kMovePatience;
  for (;;) {
    error = FileError{};
    moved_ = MoveFileOver(lock_.c_str(), file_.c_str(), replaceExisting, evenReadOnly, &error);
    if (moved_ || !error.busy || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kMoveRetry);
  }
  if (!moved_) return {false, "cannot move " + lock_ + " over the file: " + Reason(error)};
  return {true, {}};
}

StoreResult FileLock::RemoveLockedFile() {
  FileError error;
  if (!RemoveFile(file_.c_str(), &error))
    return {false, "cannot remove " + file_ + ": " + Reason(error)};
  return {true, {}};
}

LockedEdit EditUnderLock(const std::string& path, size_t limit,
                         const std::function<Change(const FileRead& before)>& edit) {
  LockedEdit result;
  FileLock lock(path);
  if (StoreResult taken = lock.Take(); !taken.ok) {
    result.failed = LockedEdit::Failed::kLock;
    result.why = taken.why;
    return result;
  }
  result.before = lock.Read(limit);
  if (result.before.state == FileState::kUnreadable) {
    result.failed = LockedEdit::Failed::kRead;
    result.why = "cannot read " + lock.file() + ": " + result.before.why;
    return result;
  }
  const Change change = edit(result.before);
  if (!change.write) return result;
  if (result.before.readOnly && !change.evenReadOnly) {
    result.failed = LockedEdit::Failed::kReadOnly;
    result.why = lock.file() + " is read-only";
    return result;
  }
  const bool existed = result.before.state == FileState::kRead;
  if (existed && change.bytes.empty() && !lock.followedLink() && !result.before.readOnly &&
      lock.RemoveLockedFile().ok) {
    result.removed = true;
    return result;
  }
  if (StoreResult stored = lock.Replace(change.bytes, existed, change.evenReadOnly); !stored.ok) {
    result.failed = LockedEdit::Failed::kStore;
    result.why = stored.why;
  }
  return result;
}

StoreResult StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting,
                      Links links) {
  FileLock lock(path, links);
  if (StoreResult taken = lock.Take(); !taken.ok) return taken;
  return lock.Replace(bytes, replaceExisting);
}

StoreResult MakeFolderIfMissing(const std::string& path) {
  if (platform::PathExists(path.c_str())) return {true, {}};
  FileError error;
  if (!CreateFolder(path.c_str(), &error))
    return {false, "cannot create the folder " + path + ": " + Reason(error)};
  return {true, {}};
}

}  // namespace zn::zninfo
