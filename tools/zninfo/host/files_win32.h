// files_win32.h - what files_win32.cpp and file_access_win32.cpp share.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_FILES_WIN32_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_FILES_WIN32_H

#include <windows.h>

#include <string>

#include "zninfo/host/files.h"

namespace zn::zninfo {

inline HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
inline FileHandle FromHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// UTF-8 to UTF-16 of any length, empty when the text is not UTF-8; and a
// failure with the system's code and words in `error` (false, for
// `return Fail(...)`).
std::wstring ReplacementPathToWide(const char* path);
bool FailWith(DWORD code, FileError* error);
bool Fail(FileError* error);

// The system functions of the editor's branches that only a failing system
// takes (a file another process holds, a read-only file, a name that cannot
// be resolved, an old file that is gone), called through `g_fileCalls`, so
// that a test of the host layer (tests/backend/) can swap one for a function
// that fails.
struct FileCalls {
  BOOL(WINAPI* moveFileEx)(LPCWSTR from, LPCWSTR to, DWORD flags);
  DWORD(WINAPI* getFileAttributes)(LPCWSTR path);
  BOOL(WINAPI* setFileAttributes)(LPCWSTR path, DWORD attributes);
  BOOL(WINAPI* getFileSecurity)
  (LPCWSTR path, SECURITY_INFORMATION wanted, PSECURITY_DESCRIPTOR descriptor, DWORD size,
   LPDWORD needed);
  BOOL(WINAPI* writeFile)
  (HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
};
extern FileCalls g_fileCalls;

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_FILES_WIN32_H
