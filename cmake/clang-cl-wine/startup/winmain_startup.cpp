// winmain_startup.cpp - the entry point of a Windows program whose main function is WinMain.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "exe_startup.h"

extern "C" {
__declspec(dllimport) char* __cdecl _get_narrow_winmain_command_line(void);
}

extern "C" int __cdecl WinMainCRTStartup(void) {
  zn_startup::StartProgram(zn_startup::ProgramKind::kWindows, zn_startup::TextWidth::kNarrow);
  exit(WinMain(GetModuleHandleW(nullptr), nullptr, _get_narrow_winmain_command_line(),
               zn_startup::ShowWindowMode()));
}
