// exe_startup.h - what the four entry points of a program share.
//
// A program defines one of main, wmain, WinMain and wWinMain; the linker
// picks the entry point of that function (mainCRTStartup, wmainCRTStartup,
// WinMainCRTStartup, wWinMainCRTStartup) and the subsystem, as Visual C++'s
// linker does, and each entry point is an object of its own in the start-up
// library, so that only the one the program needs is linked.

#ifndef ZN_CLANG_CL_WINE_EXE_STARTUP_H
#define ZN_CLANG_CL_WINE_EXE_STARTUP_H

namespace zn_startup {

enum class ProgramKind { kConsole, kWindows };
enum class TextWidth { kNarrow, kWide };

// Everything before the program's main function: the stack cookie, the
// UCRT's program state, the exit-time table, the filter for an uncaught C++
// exception, the module's initialisers (a failed C initialiser ends the
// program with 255).
void StartProgram(ProgramKind kind, TextWidth width);

// The nCmdShow a Windows program's main function is given.
int ShowWindowMode();

}  // namespace zn_startup

extern "C" {
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int status);
}

#endif  // ZN_CLANG_CL_WINE_EXE_STARTUP_H
