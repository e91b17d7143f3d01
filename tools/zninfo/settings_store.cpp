// settings_store.cpp - reading the settings file and putting a new one in its place.

#include "zninfo/settings_store.h"

#include "platform/platform.h"

namespace zn::zninfo {
namespace {

// Reads a small file into memory, and stores new content by way of a lock file beside the target.
// StoreFile creates the lock, fills and flushes it, then moves it into place, in that order, and
// returns at the first step that fails. LockFile's destructor does the tidying on each of those
// paths, so the early returns need no cleanup of their own. Failures travel back as values that
// carry the system's text.
std::string Reason(const platform::FileError& error) { return error.text; }

// The file beside the target while it is being written: closed on every
// path out, and removed unless it was moved into place.
class LockFile {
 public:
  explicit LockFile(std::string path) : path_(std::move(path)) {}
  ~LockFile() {
    Close();
    // Only a lock that this object made is removed. When Create fails because another editor's
    // lock is there, created_ stays false and that file survives.
    if (created_ && !moved_) platform::RemoveFile(path_.c_str(), nullptr);
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  bool Create(platform::FileError* error) {
    file_ = platform::CreateNewFile(path_.c_str(), error);
    created_ = file_ != platform::kInvalidFile;
    return created_;
  }
  bool Write(const std::string& bytes, platform::FileError* error) {
    return platform::WriteAll(file_, bytes.data(), bytes.size(), error) &&
           platform::FlushToDisk(file_, error);
  }
  void Close() {
    if (file_ != platform::kInvalidFile) platform::CloseFile(file_);
    // The reset lets Close run twice: MoveTo closes the handle before the rename, and the
    // destructor calls Close again.
    file_ = platform::kInvalidFile;
  }
  bool MoveTo(const std::string& target, bool replaceExisting, platform::FileError* error) {
    Close();
    moved_ = platform::MoveFileOver(path_.c_str(), target.c_str(), replaceExisting, error);
    return moved_;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  platform::FileHandle file_ = platform::kInvalidFile;
  bool created_ = false;
  bool moved_ = false;
};

}  // namespace

FileRead ReadSmallFile(const std::string& path, size_t limit) {
  FileRead result;
  if (!platform::PathExists(path.c_str())) return result;
  platform::FileError error;
  const platform::FileHandle file = platform::OpenForReadingShared(path.c_str(), &error);
  if (file == platform::kInvalidFile) {
    result.state = FileState::kUnreadable;
    result.why = Reason(error);
    return result;
  }
  result.state = FileState::kRead;
  char buffer[4096];
  for (;;) {
    uint32_t count = 0;
    if (!platform::ReadSome(file, buffer, sizeof(buffer), &count, &error)) {
      // Bytes read before the failure are dropped, so kUnreadable comes without partial content.
      result = FileRead{FileState::kUnreadable, {}, Reason(error)};
      break;
    }
    // More bytes than `limit` mark a file as too large. With a limit of 10000 and full reads, the
    // size goes 4096, 8192, 12288, and the next pass stops.
    if (count == 0 || result.bytes.size() > limit) break;
    result.bytes.append(buffer, count);
  }
  platform::CloseFile(file);
  return result;
}

StoreResult StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting) {
  LockFile lock(path + kLockSuffix);
  platform::FileError error;
  if (!lock.Create(&error)) {
    // Looked at only after creation failed, to choose the message.
    if (platform::PathExists(lock.path().c_str()))
      return {false, lock.path() +
                         " exists: another zninfo is changing the file, or one was stopped "
                         "while it did (remove it if no zninfo runs)"};
    return {false, "cannot create " + lock.path() + ": " + Reason(error)};
  }
  if (!lock.Write(bytes, &error))
    return {false, "cannot write " + lock.path() + ": " + Reason(error)};
  if (!lock.MoveTo(path, replaceExisting, &error))
    return {false, "cannot move " + lock.path() + " over the file: " + Reason(error)};
  return {true, {}};
}

StoreResult MakeFolderIfMissing(const std::string& path) {
  if (platform::PathExists(path.c_str())) return {true, {}};
  platform::FileError error;
  if (!platform::CreateFolder(path.c_str(), &error))
    return {false, "cannot create the folder " + path + ": " + Reason(error)};
  return {true, {}};
}

}  // namespace zn::zninfo
