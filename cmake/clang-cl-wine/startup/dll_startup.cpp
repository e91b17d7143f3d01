// dll_startup.cpp - the entry point of a DLL built with this toolchain.
//
// The loader calls _DllMainCRTStartup; on process attach it sets the stack
// cookie, runs the module's initialisers and then DllMain; on process detach
// it calls DllMain first and then destroys the module's static objects
// (atexit's table), as Visual C++'s runtime does.

#include "crt_sections.h"

extern "C" {
typedef void* ZnModule;
int __stdcall DllMain(ZnModule module, unsigned long reason, void* reserved);
void __cdecl __security_init_cookie(void);

int __stdcall _DllMainCRTStartup(ZnModule module, unsigned long reason, void* reserved) {
  constexpr unsigned long kProcessDetach = 0;
  constexpr unsigned long kProcessAttach = 1;
  if (reason == kProcessAttach) {
    __security_init_cookie();
    if (!zn_startup::RunInitialisers()) return 0;
  }
  const int result = DllMain(module, reason, reserved);
  if (reason == kProcessDetach) zn_startup::RunExitTable();
  return result;
}
}
