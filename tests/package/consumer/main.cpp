// main.cpp - a client of the installed znutils package.
//
// Calls into the library through the installed header and import library (or
// .so) as a rendering module would, prints what it got as "key=value" lines
// and writes a log line, for the package test to check.

#include <stdio.h>

#include "znutils.h"

#if defined(_WIN32)
#include <windows.h>

#include <string>

// The file version in the DLL's version resource, as its properties show it.
static std::string DllFileVersion() {
  HMODULE module = nullptr;
  char path[MAX_PATH] = {};
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&znGetConfig), &module) ||
      GetModuleFileNameA(module, path, MAX_PATH) == 0)
    return "no module";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return "no version resource";
  std::string data(size, '\0');
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(path, 0, size, data.data()) ||
      !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length))
    return "unreadable version resource";
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}
#endif

int main() {
  znSetRawGraphicsCardInfo("NVIDIA Corporation", "consumer", "4.6.0");
  int32_t major = 0, minor = 0;
  znGetDesktopGLVersion(&major, &minor);
  printf("cardType=%d\n", static_cast<int>(znGetGraphicsCardType()));
  printf("glVersion=%d.%d\n", static_cast<int>(major), static_cast<int>(minor));
  printf("field32a=%d\n", static_cast<int>(g_znGlobal.field32a));
  int32_t size = 0;
  unsigned char* block = znGetBuffer(100, &size);
  printf("scratch=%d\n", static_cast<int>(block != nullptr ? size : 0));
  znReleaseBuffer(block);
  LogWrite(false, "consumer", "logged by the consumer %d", 42);
#if defined(_WIN32)
  printf("dllFileVersion=%s\n", DllFileVersion().c_str());
#endif
  return 0;
}
