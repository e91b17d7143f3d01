// settings_store.h - reading the settings file and putting a new one in its place.
//
// A settings file is changed the way git changes its config: first the lock
// "<file>.lock" is made beside it, which only one editor can make; then the
// file is read, the new content goes into the lock file, is flushed to the
// disk and is moved over the old file in one rename, so that a reader finds
// the old file or the new one whenever it looks. An edit worked out under the
// lock cannot lose another editor's edit, and whatever fails on the way (a
// full disk, a file held open, no permission), the old file stays exactly as
// it was and the caller learns why, in the system's own words (a file that
// another process has open is waited for a while first). The lock file gets
// the old one's owner and permissions (on Windows its security) before
// its first byte, so that nobody new can read the new content at any moment,
// and the old one's attributes before the move. A settings file that is a
// symbolic link stays one: its target is what changes. A file that zninfo
// makes elsewhere (the report's page) is never written through a link: a
// link at its name is refused.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_STORE_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_STORE_H

#include <chrono>
#include <functional>
#include <string>

#include "zninfo/host/files.h"

namespace zn::zninfo {

inline constexpr const char kLockSuffix[] = ".lock";

// How long an editor waits for another one's lock to go: an edit takes
// milliseconds, so a lock that stays longer is left from an editor that was
// stopped.
inline constexpr std::chrono::milliseconds kLockPatience{2000};

// How long an edit goes on moving its file into place while another process
// has the old one open: the library holds it only while it reads it, so a
// file held longer is held for good, and the edit says so.
inline constexpr std::chrono::milliseconds kMovePatience{2000};

enum class FileState { kMissing, kRead, kUnreadable };

struct FileRead {
  FileState state = FileState::kMissing;
  std::string bytes;      // kRead: the whole file
  std::string why;        // kUnreadable: the system's reason
  bool readOnly = false;  // kRead by FileLock::Read: someone made it read-only
};

// Reads the whole file at `path` (a settings file is small; one larger than
// `limit` bytes is read up to one byte past it, enough to say it is too large).
FileRead ReadSmallFile(const std::string& path, size_t limit);

struct StoreResult {
  bool ok = false;
  std::string why;  // when not ok: what failed, and the system's reason
};

// What a lock does with a link at the name it is given.
enum class Links {
  kFollow,  // the file changed is the one the link names (the settings file)
  kRefuse,  // the file is zninfo's own output: a link there is refused, and
            // the new file has the permissions of any new file of zninfo's
};

// The lock on one file, held from Take until the object goes. Every step
// that changes the file is made through it.
class FileLock {
 public:
  // `path`: the file as it is named; with Links::kFollow the file changed,
  // and the lock beside it, are those that its links name.
  explicit FileLock(std::string path, Links links = Links::kFollow);
  ~FileLock();  // removes the lock file, unless it was moved into place
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Makes the lock file, waiting up to `patience` while another editor's
  // lock is there.
  StoreResult Take(std::chrono::milliseconds patience = kLockPatience);

  // The file that the lock is for: `path`, or what its links name.
  const std::string& file() const { return file_; }
  bool followedLink() const { return file_ != path_; }

  // The file as it is now. Read it after Take, so that nobody changes it
  // between this read and the Replace that follows.
  FileRead Read(size_t limit) const;

  // Makes `bytes` the file's content: the lock file is given the old file's
  // owner and permissions, filled, flushed and moved over the file. With
  // `replaceExisting` an existing file is replaced (a read-only one only
  // with `evenReadOnly`, and the new file is read-only too); without it, an
  // existing file makes the call fail and stays as it is. A move that an
  // open of the file by another process refuses is made again for up to
  // kMovePatience. The lock is gone afterwards.
  StoreResult Replace(const std::string& bytes, bool replaceExisting, bool evenReadOnly = false);

  // Removes the file itself; the lock stays until the object goes.
  StoreResult RemoveLockedFile();

 private:
  void Close();

  std::string path_;
  Links links_;
  std::string file_;
  std::string lock_;
  std::string followError_;
  platform::FileHandle handle_ = platform::kInvalidFile;
  bool created_ = false;
  bool moved_ = false;
};

// What an edit makes of the file as it was read under the lock.
struct Change {
  bool write = false;         // false: the file stays as it is
  std::string bytes;          // the new content
  bool evenReadOnly = false;  // a read-only file is changed too, and stays read-only
};

struct LockedEdit {
  // kReadOnly: the file is read-only, and the change did not ask to write it.
  enum class Failed { kNothing, kLock, kRead, kReadOnly, kStore };
  Failed failed = Failed::kNothing;
  std::string why;       // for a failure: what failed, and the system's reason
  FileRead before;       // the file as read under the lock
  bool removed = false;  // the change emptied the file, and the file went
};

// Takes the lock of `path`, then reads the file, asks `edit` for the change,
// and puts it in place, in this order (git's), so that of two edits at once
// neither is lost. A change that empties an existing file removes it instead
// (the library reads no file as it reads an empty one), unless the file is a
// link's target, is read-only (it stays so, empty) or cannot be removed.
LockedEdit EditUnderLock(const std::string& path, size_t limit,
                         const std::function<Change(const FileRead& before)>& edit);

// Makes `bytes` the content of `path` under its lock, as FileLock::Replace.
StoreResult StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting,
                      Links links = Links::kFollow);

// Creates the folder `path` unless it exists; its parent must exist.
StoreResult MakeFolderIfMissing(const std::string& path);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_STORE_H
