// files.h - the files that zninfo edits and reads while the library may be running.
//
// The settings file is replaced whole in one step, and log files are read
// while a process writes them. Paths are UTF-8. Handles are the library's
// platform handles (platform/platform.h: CloseFile, ScopedFile), so that
// zninfo's own calls and the library's rules that it calls meet on one
// kind of file. Each platform has its half (files_win32.cpp with
// file_access_win32.cpp, files_posix.cpp); the unit tests put the fake's
// under it. A call that fails says why in `error` (which may be null): the
// system's code and its own words for it.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_FILES_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_FILES_H

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

namespace zn::zninfo {

using platform::FileHandle;

struct FileError {
  uint32_t code = 0;    // GetLastError() on Windows, errno on POSIX
  char text[256] = {};  // the system's message for it, NUL-terminated
  // The call met a file that another process has open, as the library has
  // its settings file for a moment while it loads: the same call may work a
  // moment later. Only MoveFileOver says so.
  bool busy = false;
  // What the path names is there but no regular file (a FIFO, a device, a
  // folder): `text` says what it is. Only OpenForReadingShared says so.
  bool notAFile = false;
};

// Opens an existing file for reading without keeping anyone out: a process
// may be writing to it (a log) or replacing it meanwhile.
FileHandle OpenForReadingShared(const char* path, FileError* error);

// Reads up to `size` bytes at the current position; `*count` is how many
// came, 0 at the end of the file.
bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error);

// Moves the position of an open file to `offset` from its start.
bool SeekTo(FileHandle file, uint64_t offset);

// What tells one file from another on its volume, whatever its name: a log
// that is replaced under its name by a new file (inode, file ID) is a new
// file even when it is as long as the old one.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};
bool GetFileIdentity(FileHandle file, FileIdentity* identity);

// Whether this process may make entries in the folder at `path`, or write to
// the file at `path`, asked without making or opening anything for writing:
// zninfo tells whether the library's first log line can make its folder and
// file. False with the system's reason.
bool MayWrite(const char* path, FileError* error);

// Creates `path` for writing; fails when something already exists there (a
// link too, which is not followed), so that two editors never write the same
// new file. Only its owner may read it until TakeOverAccess gives it its
// permissions.
FileHandle CreateNewFile(const char* path, FileError* error);

// Writes all `size` bytes at the current position.
bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error);

// Returns once the file's content is on the disk, so that a full disk shows
// before the file is moved into place rather than after.
bool FlushToDisk(FileHandle file, FileError* error);

// Moves the file `from` to `to` in one step, as one rename: a reader that
// opens `to` meanwhile finds the old file or the new one, never none and
// never a mix, and whatever fails, one of them is there. With
// `replaceExisting` what is at `to` is replaced (a link itself, not what it
// names); without it the move fails when `to` exists. On Windows the new
// file takes the old one's attributes first; a read-only file at `to` is
// replaced only with `evenReadOnly`, and the new file is read-only then.
// A move that another process's open handle refuses says so in error->busy;
// it has changed nothing, and may simply be made again.
bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool evenReadOnly,
                  FileError* error);

bool RemoveFile(const char* path, FileError* error);

// Creates the last folder of `path`; the parent must exist.
bool CreateFolder(const char* path, FileError* error);

// Removes the folder `path` only when it holds nothing, in one step, so that
// nothing another process put there meanwhile is lost.
bool RemoveEmptyFolder(const char* path, FileError* error);

// Writes into `buffer` (`size` bytes) the file that `path` names once its
// symbolic links are followed: an edit replaces the file a link names and
// keeps the link. `path` itself when it is no link or does not exist. False
// when a link cannot be read, links loop, or the result does not fit.
bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error);

// Whether `path` itself is a symbolic link (on Windows any reparse point),
// whatever it names.
bool IsLink(const char* path);

// Whether the file at `path` is read-only as a person made it so: the
// read-only attribute on Windows, no write permission for anyone on Linux.
// False for a file that does not exist.
bool IsReadOnly(const char* path);

// Gives the new file `newFile`, open as `file` and still empty, the owner and
// the permissions (on Windows the security descriptor, as far as this
// process may set it) of `oldFile`, so that filling it and moving it over
// `oldFile` lets nobody new read it. With `oldFile` null or missing it gets
// those of any new file of this process.
bool TakeOverAccess(FileHandle file, const char* newFile, const char* oldFile, FileError* error);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_FILES_H
