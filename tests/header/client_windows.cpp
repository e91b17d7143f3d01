// client_windows.cpp - a module that includes znutils.h and <windows.h>, in
// the order ZN_HEADER_FIRST says, with or without its own
// WIN32_LEAN_AND_MEAN, and uses what <windows.h> gives it beside the
// library's records.

#if defined(ZN_HEADER_FIRST)
#include "znutils.h"
#endif

#include <windows.h>

#if defined(WIN32_LEAN_AND_MEAN)
// A lean client asks for the rest itself.
#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>
#endif

#if !defined(ZN_HEADER_FIRST)
#include "znutils.h"
#endif

#include <type_traits>

// Handles are distinct types (STRICT), as <windows.h> makes them by default.
static_assert(!std::is_same<HWND, HANDLE>::value, "HWND must be a STRICT handle");

int main() {
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof(dialog);
  if (GetOpenFileNameA(&dialog)) return 1;
  if (timeGetTime() == 0) return 2;
  if (ShellExecuteA(nullptr, "open", "nothing", nullptr, nullptr, SW_HIDE) == nullptr) return 3;

  // The library's records are the client's own Windows types.
  EnterCriticalSection(&g_znGlobal.lock);
  LeaveCriticalSection(&g_znGlobal.lock);
  const OSVERSIONINFOEXA* version = znGetWinVersion();
  OSVERSIONINFOEXA copy = *version;
  return static_cast<int>(copy.dwMajorVersion == 0);
}
