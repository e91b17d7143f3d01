// settings_store.h - reading the settings file and putting a new one in its place.
//
// A settings file is replaced the way git replaces its config: the new
// content goes into "<file>.lock" beside it, is flushed to the disk, and is
// then moved over the old file in one step. Whatever fails on the way (a
// full disk, a file held open, no permission), the old file stays exactly as
// it was and the caller learns why, in the system's own words.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_STORE_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_STORE_H

#include <string>

namespace zn::zninfo {

inline constexpr const char kLockSuffix[] = ".lock";

enum class FileState { kMissing, kRead, kUnreadable };

struct FileRead {
  FileState state = FileState::kMissing;
  std::string bytes;  // kRead: the whole file
  std::string why;    // kUnreadable: the system's reason
};

// Reads the whole file at `path` (a settings file is small; one larger than
// `limit` bytes is read up to one byte past it, enough to say it is too large).
FileRead ReadSmallFile(const std::string& path, size_t limit);

struct StoreResult {
  bool ok = false;
  std::string why;  // when not ok: what failed, and the system's reason
};

// Makes `bytes` the content of `path`. With `replaceExisting` an existing
// file is replaced; without it, an existing file makes the call fail and
// stays as it is.
StoreResult StoreFile(const std::string& path, const std::string& bytes, bool replaceExisting);

// Creates the folder `path` unless it exists; its parent must exist.
StoreResult MakeFolderIfMissing(const std::string& path);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_STORE_H
