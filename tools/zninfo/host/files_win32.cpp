// files_win32.cpp - the files that zninfo edits and reads, on Windows.
//
// Paths are UTF-8 and go to the wide calls, so that a folder name in any
// script works whatever the system's code page is.

#include "zninfo/host/files_win32.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace zn::zninfo {

FileCalls g_fileCalls = {MoveFileExW, GetFileAttributesW, SetFileAttributesW, GetFileSecurityW,
                         ::WriteFile};

// UTF-8 to UTF-16 for the wide calls; empty when the text is not UTF-8.
// Of any length, unlike the library's own paths.
std::wstring ReplacementPathToWide(const char* path) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, &wide[0], length) == 0)
    return {};
  wide.resize(static_cast<size_t>(length) - 1);
  return wide;
}

bool FailWith(DWORD code, FileError* error) {
  if (error == nullptr) return false;
  error->code = code;
  wchar_t message[256] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     message, sizeof(message) / sizeof(message[0]), nullptr);
  if (length == 0 || WideCharToMultiByte(CP_UTF8, 0, message, -1, error->text, sizeof(error->text),
                                         nullptr, nullptr) == 0)
    snprintf(error->text, sizeof(error->text), "system error %lu",
             static_cast<unsigned long>(code));
  // The system's messages end in a line end, which a sentence around it does not want.
  size_t end = strlen(error->text);
  while (end > 0 && (error->text[end - 1] == '\r' || error->text[end - 1] == '\n' ||
                     error->text[end - 1] == ' '))
    error->text[--end] = '\0';
  return false;
}

bool Fail(FileError* error) { return FailWith(GetLastError(), error); }

namespace {

FileHandle OpenWide(const char* path, DWORD access, DWORD share, DWORD disposition,
                    FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) {
    FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
    return platform::kInvalidFile;
  }
  const HANDLE handle = CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) Fail(error);
  return FromHandle(handle);
}

}  // namespace

// Only a file on a disk, as the library opens its files: a pipe or a device
// (CON, a COM port) could keep a read waiting for as long as it likes.
FileHandle OpenForReadingShared(const char* path, FileError* error) {
  const FileHandle file =
      OpenWide(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
               OPEN_EXISTING, error);
  if (file == platform::kInvalidFile) {
    // Windows refuses to open a folder for reading as it refuses any file
    // it may not read; a folder is said to be one, as on Linux.
    const std::wstring wide = ReplacementPathToWide(path);
    const DWORD attributes =
        wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    if (error != nullptr && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error->notAFile = true;
      snprintf(error->text, sizeof(error->text), "it is a folder, not a file");
    }
    return file;
  }
  const DWORD type = GetFileType(ToHandle(file));
  if (type == FILE_TYPE_DISK) return file;
  CloseHandle(ToHandle(file));
  if (error != nullptr) {
    error->code = ERROR_BAD_FILE_TYPE;
    error->notAFile = true;
    snprintf(error->text, sizeof(error->text), "it is %s, not a file",
             type == FILE_TYPE_PIPE ? "a pipe" : "a device");
  }
  return platform::kInvalidFile;
}

bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error) {
  DWORD read = 0;
  if (!::ReadFile(ToHandle(file), buffer, size, &read, nullptr)) return Fail(error);
  *count = read;
  return true;
}

bool SeekTo(FileHandle file, uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(ToHandle(file), position, nullptr, FILE_BEGIN) != FALSE;
}

bool GetFileIdentity(FileHandle file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(ToHandle(file), &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// A folder is opened for the right to add entries, which the system checks
// against its security as a create would (Wine grants it whatever the Unix
// permissions say); a file is judged by its read-only attribute, since any
// open for writing could keep the library out of it.
bool MayWrite(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(error);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0 || FailWith(ERROR_ACCESS_DENIED, error);
  const HANDLE folder = CreateFileW(wide.c_str(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return Fail(error);
  CloseHandle(folder);
  return true;
}

FileHandle CreateNewFile(const char* path, FileError* error) {
  return OpenWide(path, GENERIC_WRITE, 0, CREATE_NEW, error);
}

bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!g_fileCalls.writeFile(ToHandle(file), next, chunk, &written, nullptr)) return Fail(error);
    if (written == 0) return FailWith(ERROR_DISK_FULL, error);
    next += written;
    size -= written;
  }
  return true;
}

bool FlushToDisk(FileHandle file, FileError* error) {
  return FlushFileBuffers(ToHandle(file)) != FALSE || Fail(error);
}

namespace {

// The attributes a person gives a settings file, which the new one keeps.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD Settable(DWORD attributes) {
  const DWORD kept = attributes & kKeptAttributes;
  return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// Whether a move that the system refused with `code` met a file that another
// process has open, which it closes by itself. Besides the sharing codes, an
// open handle that does not share deletion (the library's own open of its
// settings file) makes Windows and Wine refuse to replace the target with
// ERROR_ACCESS_DENIED, the code of a file this process may not replace. The
// only look that could tell the two apart is an open of the target for
// deletion, which would itself keep the library's open out for as long. So a
// denial counts as busy unless the attributes show a lasting reason (the
// target gone, a folder, read-only); one that lasts for a reason they do not
// show (no right to delete the file) is reported when the caller stops
// waiting.
bool MetAnOpenFile(DWORD code, const std::wstring& target) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  if (code != ERROR_ACCESS_DENIED) return false;
  const DWORD now = g_fileCalls.getFileAttributes(target.c_str());
  return now != INVALID_FILE_ATTRIBUTES &&
         (now & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

bool FailedMove(DWORD code, const std::wstring& target, FileError* error) {
  FailWith(code, error);
  if (error != nullptr) error->busy = MetAnOpenFile(code, target);
  return false;
}

}  // namespace

// One MoveFileExW, which is one rename. ReplaceFileW, which would keep the
// old file's identity, is several steps: Wine moves the old file away before
// the new one comes in, so that for a moment there is no file at all, and on
// Windows a failure between its steps (ERROR_UNABLE_TO_MOVE_REPLACEMENT)
// leaves the old file gone. The new file takes the old one's security in
// TakeOverAccess and its attributes here.
bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool evenReadOnly,
                  FileError* error) {
  const std::wstring source = ReplacementPathToWide(from);
  const std::wstring target = ReplacementPathToWide(to);
  if (source.empty() || target.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  const DWORD old =
      replaceExisting ? g_fileCalls.getFileAttributes(target.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (old == INVALID_FILE_ATTRIBUTES)
    return g_fileCalls.moveFileEx(source.c_str(), target.c_str(), flags) != FALSE ||
           FailedMove(GetLastError(), target, error);
  const bool readOnly = (old & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !evenReadOnly) return FailWith(ERROR_ACCESS_DENIED, error);
  if (!g_fileCalls.setFileAttributes(source.c_str(), Settable(old))) return Fail(error);
  // A read-only file cannot be replaced: it is made writable for the move,
  // and made read-only again if the move fails; the new file is read-only.
  DWORD code = ERROR_SUCCESS;
  bool busy = false;
  if (readOnly &&
      !g_fileCalls.setFileAttributes(target.c_str(), Settable(old & ~FILE_ATTRIBUTE_READONLY))) {
    code = GetLastError();
  } else if (g_fileCalls.moveFileEx(source.c_str(), target.c_str(), flags)) {
    return true;
  } else {
    code = GetLastError();
    // Asked before the attribute comes back, which is not why it failed.
    busy = MetAnOpenFile(code, target);
  }
  if (readOnly) g_fileCalls.setFileAttributes(target.c_str(), Settable(old));
  // The new file stays behind as the lock, which its editor removes.
  g_fileCalls.setFileAttributes(source.c_str(), FILE_ATTRIBUTE_NORMAL);
  FailWith(code, error);
  if (error != nullptr) error->busy = busy;
  return false;
}

bool RemoveFile(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  return DeleteFileW(wide.c_str()) != FALSE || Fail(error);
}

bool CreateFolder(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  return CreateDirectoryW(wide.c_str(), nullptr) != FALSE || Fail(error);
}

bool RemoveEmptyFolder(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  return RemoveDirectoryW(wide.c_str()) != FALSE || Fail(error);
}

// A Windows link is replaced as a name, as MoveFileExW replaces it; a name
// that the system cannot resolve (links that loop: Wine, which shows a Unix
// link as the file it names, answers ERROR_CANT_RESOLVE_FILENAME) is a link
// that cannot be followed.
bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (!wide.empty() && g_fileCalls.getFileAttributes(wide.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetLastError() == ERROR_CANT_RESOLVE_FILENAME)
    return FailWith(ERROR_CANT_RESOLVE_FILENAME, error);
  const size_t length = strlen(path);
  if (length + 1 > size) return FailWith(ERROR_FILENAME_EXCED_RANGE, error);
  memcpy(buffer, path, length + 1);
  return true;
}

// Wine shows a Unix link only as the file it names, or, when it names none
// that it can reach, as a name it cannot resolve.
bool IsLink(const char* path) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return false;
  const DWORD attributes = g_fileCalls.getFileAttributes(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsReadOnly(const char* path) {
  const std::wstring wide = ReplacementPathToWide(path);
  const DWORD attributes =
      wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace zn::zninfo
