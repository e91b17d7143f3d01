// msvcp140_gaps_system.h - the system functions through which
// msvcp140_gaps.cpp's file functions reach files, and its look-up of the
// system's msvcp140.dll exports: a link seam. msvcp140_gaps_system.cpp
// gives kernel32's, and every module links that; a test program that
// defines all of these itself is answered as the system it stands in for
// would answer (a Windows volume's symbolic links, which Wine cannot show).
// One that defined only some would link msvcp140_gaps_system.cpp too, and
// fail on the names defined twice. No module exports these names.

#pragma once

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

namespace zn_gaps_system {

FARPROC GetProcAddress(HMODULE module, const char* name);

HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE model);
BOOL CloseHandle(HANDLE handle);
DWORD GetFileAttributesW(const wchar_t* name);
BOOL GetFileAttributesExW(const wchar_t* name, GET_FILEEX_INFO_LEVELS level, void* data);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info,
                                  DWORD size);
BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info,
                                DWORD size);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL CreateDirectoryW(const wchar_t* name, SECURITY_ATTRIBUTES* security);
BOOL CopyFileW(const wchar_t* source, const wchar_t* target, BOOL failIfExists);
HANDLE FindFirstFileExW(const wchar_t* pattern, FINDEX_INFO_LEVELS level, void* data,
                        FINDEX_SEARCH_OPS search, void* filter, DWORD flags);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

}  // namespace zn_gaps_system
