// dll_startup.cpp - the entry point of a DLL built with this toolchain.
//
// The loader calls _DllMainCRTStartup. On process attach it sets the stack
// cookie and the module's exit-time table up, runs the module's
// initialisers and then DllMain; on process detach it calls DllMain first
// and then destroys the module's static objects (atexit's table), as Visual
// C++'s runtime does. An attach that fails, in an initialiser or in
// DllMain, is undone the same way before the loader hears of it: DllMain is
// told to detach and the objects built so far are destroyed, and the
// detach that the loader may send after a failed attach is ignored.

#include "crt_sections.h"

extern "C" {
typedef void* ZnModule;
int __stdcall DllMain(ZnModule module, unsigned long reason, void* reserved);
void __cdecl __security_init_cookie(void);
}

namespace {

constexpr unsigned long kProcessDetach = 0;
constexpr unsigned long kProcessAttach = 1;

// Only the loader's thread, under its lock, sees attach and detach.
bool g_attached = false;

int Attach(ZnModule module, void* reserved) {
  if (!zn_startup::InitialiseExitTable()) return 0;
  if (!zn_startup::RunInitialisers()) {
    zn_startup::RunExitTable();
    return 0;
  }
  if (!DllMain(module, kProcessAttach, reserved)) {
    DllMain(module, kProcessDetach, reserved);
    zn_startup::RunExitTable();
    return 0;
  }
  g_attached = true;
  return 1;
}

}  // namespace

extern "C" int __stdcall _DllMainCRTStartup(ZnModule module, unsigned long reason, void* reserved) {
  if (reason == kProcessAttach) {
    __security_init_cookie();
    return Attach(module, reserved);
  }
  if (reason == kProcessDetach) {
    if (!g_attached) return 0;
    g_attached = false;
    const int result = DllMain(module, reason, reserved);
    zn_startup::RunExitTable();
    return result;
  }
  return DllMain(module, reason, reserved);
}
