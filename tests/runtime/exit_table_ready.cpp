// The module's exit-time table is ready before the module's first
// initialiser runs, so that atexit calls from user code, concurrent ones
// among them, only ever register.
//
// A TLS callback, which the loader runs before the entry point, routes the
// program's import of the UCRT's _initialize_onexit_table through a wrapper
// that notes each call; the first C initialiser, the module's earliest user
// code after the start-up, records whether the start-up had called it.

#include <windows.h>

#include <cstdio>

extern "C" {
typedef int(__cdecl* InitialiseTable)(void* table);
extern InitialiseTable __imp__initialize_onexit_table;
}

namespace {

InitialiseTable g_realInitialise;
int g_initialiseCalls;
int g_callsBeforeFirstInitialiser = -1;

int __cdecl NotingInitialise(void* table) {
  ++g_initialiseCalls;
  return g_realInitialise(table);
}

void NTAPI RouteImport(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_PROCESS_ATTACH || g_realInitialise != nullptr) return;
  DWORD old;
  VirtualProtect(&__imp__initialize_onexit_table, sizeof(void*), PAGE_READWRITE, &old);
  g_realInitialise = __imp__initialize_onexit_table;
  __imp__initialize_onexit_table = NotingInitialise;
  VirtualProtect(&__imp__initialize_onexit_table, sizeof(void*), old, &old);
}

int __cdecl FirstInitialiser() {
  g_callsBeforeFirstInitialiser = g_initialiseCalls;
  return 0;
}

}  // namespace

extern "C" {
#pragma section(".CRT$XLB", long, read)
__declspec(allocate(".CRT$XLB")) PIMAGE_TLS_CALLBACK zn_test_route_import = RouteImport;
#pragma section(".CRT$XIB", long, read)
__declspec(allocate(".CRT$XIB")) int(__cdecl* zn_test_first_initialiser)(void) = FirstInitialiser;
}
#pragma comment(linker, "/include:zn_test_route_import")
#pragma comment(linker, "/include:zn_test_first_initialiser")
// A TLS directory of the program's own, for the callback.
thread_local int t_unused;

int main() {
  t_unused = 1;
  std::printf("routed=%d initialised before the first initialiser=%d\n",
              g_realInitialise != nullptr, g_callsBeforeFirstInitialiser);
  return 0;
}
