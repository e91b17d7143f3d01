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

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_FILES_WIN32_H
