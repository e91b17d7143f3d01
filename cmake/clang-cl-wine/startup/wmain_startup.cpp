// wmain_startup.cpp - the entry point of a console program whose main function is wmain.

#include "exe_startup.h"

extern "C" {
__declspec(dllimport) int* __cdecl __p___argc(void);
__declspec(dllimport) wchar_t*** __cdecl __p___wargv(void);
__declspec(dllimport) wchar_t** __cdecl _get_initial_wide_environment(void);

int __cdecl wmain(int argc, wchar_t** argv, wchar_t** envp);
}

extern "C" int __cdecl wmainCRTStartup(void) {
  zn_startup::StartProgram(zn_startup::ProgramKind::kConsole, zn_startup::TextWidth::kWide);
  exit(wmain(*__p___argc(), *__p___wargv(), _get_initial_wide_environment()));
}
