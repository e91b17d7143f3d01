// wwinmain_startup.cpp - the entry point of a Windows program whose main function is wWinMain.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "exe_startup.h"

extern "C" {
__declspec(dllimport) wchar_t* __cdecl _get_wide_winmain_command_line(void);
}

extern "C" int __cdecl wWinMainCRTStartup(void) {
  zn_startup::StartProgram(zn_startup::ProgramKind::kWindows, zn_startup::TextWidth::kWide);
  exit(wWinMain(GetModuleHandleW(nullptr), nullptr, _get_wide_winmain_command_line(),
                zn_startup::ShowWindowMode()));
}
