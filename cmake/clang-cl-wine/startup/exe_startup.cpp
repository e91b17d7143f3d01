// exe_startup.cpp - the entry point of a program built with this toolchain.
//
// Sets the stack cookie first, then the UCRT's program state as Visual
// C++'s start-up code does (a console program's arguments and environment),
// runs the module's initialisers, calls main, and ends through exit(),
// which runs the UCRT's exit-time functions, the module's own among them.

#include "crt_sections.h"

extern "C" {
__declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
__declspec(dllimport) int __cdecl _initialize_narrow_environment(void);
__declspec(dllimport) int* __cdecl __p___argc(void);
__declspec(dllimport) char*** __cdecl __p___argv(void);
__declspec(dllimport) char** __cdecl _get_initial_narrow_environment(void);
__declspec(dllimport) void __cdecl _set_app_type(int type);
__declspec(dllimport) int __cdecl _crt_atexit(void(__cdecl* function)(void));
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int status);
void __cdecl __security_init_cookie(void);

int __cdecl main(int argc, char** argv, char** envp);

static void __cdecl RunModuleExitTable(void) { zn_startup::RunExitTable(); }

int __cdecl mainCRTStartup(void) {
  __security_init_cookie();
  constexpr int kConsoleApp = 1;
  constexpr int kArgvExpanded = 1;
  _set_app_type(kConsoleApp);
  _configure_narrow_argv(kArgvExpanded);
  _initialize_narrow_environment();
  // Registered before the initialisers run, so that the objects they
  // construct are destroyed before the UCRT's own exit-time work.
  _crt_atexit(RunModuleExitTable);
  if (!zn_startup::RunInitialisers()) exit(255);
  exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
}
