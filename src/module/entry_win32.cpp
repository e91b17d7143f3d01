// entry_win32.cpp - the DLL entry point.
//
// The loader calls DllMain after the runtime has constructed g_znGlobal. Only
// process attach does work; every other notification returns TRUE untouched.

#include "module/attach.h"
#include "platform/win32/windows_support.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) zn::module::AttachProcess(module);
  return TRUE;
}
