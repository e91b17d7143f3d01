// windows_main.cpp - a Windows program (WIN32 executable) whose main
// function is WinMain, or wWinMain with ZN_WIDE: its instance, its command
// line without the program's name and its show mode, and its static objects
// built before it runs.

#include <windows.h>

#include <cstdio>

namespace {

int g_built = 0;
struct Built {
  Built() { g_built = 1; }
};
Built g_object;

int Report(HINSTANCE instance, HINSTANCE previous, int show) {
  std::printf(
      " instance=%d previous=%d show=%d built=%d subsystem=%u\n",
      instance == GetModuleHandleW(nullptr) ? 1 : 0, previous == nullptr ? 0 : 1, show, g_built,
      static_cast<unsigned>(reinterpret_cast<const IMAGE_NT_HEADERS*>(
                                reinterpret_cast<const char*>(instance) +
                                reinterpret_cast<const IMAGE_DOS_HEADER*>(instance)->e_lfanew)
                                ->OptionalHeader.Subsystem));
  std::fflush(stdout);
  return 0;
}

}  // namespace

#if defined(ZN_WIDE)
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  std::printf("wWinMain command line=[%ls]", commandLine);
  return Report(instance, previous, show);
}
#else
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  std::printf("WinMain command line=[%s]", commandLine);
  return Report(instance, previous, show);
}
#endif
