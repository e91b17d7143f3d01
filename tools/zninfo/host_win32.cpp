// host_win32.cpp - zninfo's operating-system needs on Windows.

#include <windows.h>

#include <stdio.h>

#include "zninfo/host.h"
#include "znutils.h"

namespace zn::zninfo {

std::string LoadedLibraryPath() {
  HMODULE module = nullptr;
  // Through the import, &znGetConfig is the function inside the DLL.
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&znGetConfig), &module))
    return {};
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

void ReclaimParentConsole() {
  FreeConsole();
  // Without a parent console (started from a pipe or a window) the output
  // stays in a console of zninfo's own, as the library had it.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) AllocConsole();
  (void)freopen("CONOUT$", "w", stdout);
  (void)freopen("CONOUT$", "w", stderr);
}

}  // namespace zn::zninfo
