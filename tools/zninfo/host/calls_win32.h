// calls_win32.h - the system functions that the Windows halves of zninfo's
// host layer call to find who holds a log file (log_probe_win32.cpp) and to
// load the library (host_win32.cpp), as a table that a test may swap, so
// that each failure branch runs, and the list of a file's processes, which
// Wine does not give, is read too.
//
// Included by those files and by their tests only. A test swaps entries
// through ScopedWin32Calls, which puts the real ones back when it goes.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_CALLS_WIN32_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_CALLS_WIN32_H

#include <windows.h>

namespace zn::zninfo {

struct Win32Calls {
  DWORD(WINAPI* getFileAttributes)(LPCWSTR path);
  HANDLE(WINAPI* createFile)
  (LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE model);
  // NtQueryInformationFile of ntdll.dll (its status block as bytes); null
  // where ntdll.dll lacks it.
  LONG(WINAPI* queryInformationFile)
  (HANDLE file, void* statusBlock, void* answer, ULONG size, int kind);
  HANDLE(WINAPI* openProcess)(DWORD access, BOOL inherit, DWORD id);
  BOOL(WINAPI* queryFullProcessImageName)(HANDLE process, DWORD flags, LPWSTR name, PDWORD size);
  HMODULE(WINAPI* loadLibrary)(LPCWSTR name);
  DWORD(WINAPI* getModuleFileName)(HMODULE module, LPWSTR name, DWORD size);
};

// The table the host layer calls through: the system's own functions unless
// a test has swapped some.
Win32Calls& Win32();

class ScopedWin32Calls {
 public:
  ScopedWin32Calls() : saved_(Win32()) {}
  ~ScopedWin32Calls() { Win32() = saved_; }
  ScopedWin32Calls(const ScopedWin32Calls&) = delete;
  ScopedWin32Calls& operator=(const ScopedWin32Calls&) = delete;

 private:
  Win32Calls saved_;
};

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_CALLS_WIN32_H
