// own_dllmain_dll.cpp - a DLL with a DllMain of its own, which accepts the
// attach: its global object is built before DllMain hears of the attach,
// and destroyed after it hears of the detach.

#include <windows.h>

#include <cstdio>

namespace {

struct Traced {
  Traced() { std::printf("constructed\n"); }
  ~Traced() {
    std::printf("destroyed\n");
    std::fflush(stdout);
  }
};
Traced g_traced;

}  // namespace

extern "C" __declspec(dllexport) int ZnAnswer() { return 42; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
    std::printf("DllMain %lu\n", reason);
    std::fflush(stdout);
  }
  return TRUE;
}
