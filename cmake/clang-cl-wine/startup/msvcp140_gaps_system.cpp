// msvcp140_gaps_system.cpp - the system functions of msvcp140_gaps_system.h
// as kernel32 gives them: what every module links.

#include "msvcp140_gaps_system.h"

namespace zn_gaps_system {

// Hands each call to the global function of the same name, arguments and result unchanged, and
// keeps no state. The leading :: matters: an unqualified name would find the wrapper in this
// namespace, which would then call itself without end.
FARPROC GetProcAddress(HMODULE module, const char* name) { return ::GetProcAddress(module, name); }

// Failure is INVALID_HANDLE_VALUE, not null; a handle that is returned is the caller's to close
// through CloseHandle.
HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE model) {
  return ::CreateFileW(name, access, share, security, disposition, flags, model);
}

BOOL CloseHandle(HANDLE handle) { return ::CloseHandle(handle); }

// Failure is INVALID_FILE_ATTRIBUTES, which has all bits set, so compare with it before testing a
// single attribute.
DWORD GetFileAttributesW(const wchar_t* name) { return ::GetFileAttributesW(name); }

BOOL GetFileAttributesExW(const wchar_t* name, GET_FILEEX_INFO_LEVELS level, void* data) {
  return ::GetFileAttributesExW(name, level, data);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return ::GetFileInformationByHandle(file, info);
}

BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info,
                                  DWORD size) {
  return ::GetFileInformationByHandleEx(file, type, info, size);
}

BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info,
                                DWORD size) {
  return ::SetFileInformationByHandle(file, type, info, size);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) {
  return ::SetFilePointerEx(file, distance, position, method);
}

// Cuts or extends the file at its current position, so SetFilePointerEx has to come first.
BOOL SetEndOfFile(HANDLE file) { return ::SetEndOfFile(file); }

BOOL CreateDirectoryW(const wchar_t* name, SECURITY_ATTRIBUTES* security) {
  return ::CreateDirectoryW(name, security);
}

BOOL CopyFileW(const wchar_t* source, const wchar_t* target, BOOL failIfExists) {
  return ::CopyFileW(source, target, failIfExists);
}

// Success already fills data with the first match; FindNextFileW gives the second onwards.
HANDLE FindFirstFileExW(const wchar_t* pattern, FINDEX_INFO_LEVELS level, void* data,
                        FINDEX_SEARCH_OPS search, void* filter, DWORD flags) {
  return ::FindFirstFileExW(pattern, level, data, search, filter, flags);
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) { return ::FindNextFileW(find, data); }

// Search handles end here, not in CloseHandle.
BOOL FindClose(HANDLE find) { return ::FindClose(find); }

}  // namespace zn_gaps_system
