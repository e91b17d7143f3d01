// main_startup.cpp - the entry point of a console program whose main function is main.

#include "exe_startup.h"

extern "C" {
__declspec(dllimport) int* __cdecl __p___argc(void);
__declspec(dllimport) char*** __cdecl __p___argv(void);
__declspec(dllimport) char** __cdecl _get_initial_narrow_environment(void);

int __cdecl main(int argc, char** argv, char** envp);
}

extern "C" int __cdecl mainCRTStartup(void) {
  zn_startup::StartProgram(zn_startup::ProgramKind::kConsole, zn_startup::TextWidth::kNarrow);
  exit(main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment()));
}
