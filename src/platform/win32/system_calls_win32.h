// system_calls_win32.h - the system functions that the Win32 backend calls, as a table.
//
// The backend's file writes, its opens and its kernel version query go
// through `g_systemCalls`, so that a test of the backend alone
// (tests/backend/) can put a failing function in one entry and run the
// branch that the system takes only on a full disk or a system without
// RtlGetVersion. Hidden like the rest of the library and never exported; an
// entry costs one load more than a call through the import table.

#ifndef ZNUTILS_PLATFORM_WIN32_SYSTEM_CALLS_WIN32_H
#define ZNUTILS_PLATFORM_WIN32_SYSTEM_CALLS_WIN32_H

#include "platform/win32/windows_support.h"

namespace zn::platform {

struct SystemCalls {
  HANDLE(WINAPI* createFile)
  (LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE model);
  DWORD(WINAPI* getFileType)(HANDLE file);
  BOOL(WINAPI* writeFile)
  (HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
  HMODULE(WINAPI* getModuleHandle)(LPCWSTR name);
  FARPROC(WINAPI* getProcAddress)(HMODULE module, LPCSTR name);
};

// The real functions, unless a test has swapped one.
extern SystemCalls g_systemCalls;

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_WIN32_SYSTEM_CALLS_WIN32_H
