// A DLL whose DllMain refuses the attach after its global object was built:
// the object must still be destroyed, after DllMain heard of the detach.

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

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  std::printf("DllMain %lu\n", reason);
  std::fflush(stdout);
  return reason != DLL_PROCESS_ATTACH;
}
