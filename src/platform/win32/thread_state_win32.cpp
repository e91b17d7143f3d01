// thread_state_win32.cpp - the C++ runtime's per-thread state, without TLS.
//
// The loader refuses DisableThreadLibraryCalls for a module that has a TLS
// directory, and a mingw-w64 DLL gets one from two pieces of its static
// runtimes: the CRT's TLS support (pulled in by the DLL start-up code) and the
// exception-handling globals of libsupc++, which live in emulated TLS and so
// in winpthreads, whose per-thread clean-up is a TLS callback. The DLL
// defines what would pull them in itself, so that those archive members are
// never linked:
//
// - The exception globals (the Itanium C++ ABI's __cxa_get_globals) are kept
//   in a fiber-local slot whose callback frees them when a thread ends. The
//   system runs that callback on thread exit whatever the DLL's notifications,
//   so a thread that ever threw inside the DLL leaks nothing.
// - The CRT's dynamic-TLS hook is null: the DLL has no TLS data and no TLS
//   callback to run. Should anything pull the CRT's TLS support back in, its
//   own definition of the hook collides with this one and the link fails.

#include <cxxabi.h>

#include <exception>

#include "platform/win32/windows_support.h"

namespace __cxxabiv1 {
// The layout the ABI gives the per-thread exception globals.
struct __cxa_eh_globals {
  __cxa_exception* caughtExceptions;
  unsigned int uncaughtExceptions;
};
}  // namespace __cxxabiv1

namespace {

using Globals = __cxxabiv1::__cxa_eh_globals;

INIT_ONCE g_slotOnce = INIT_ONCE_STATIC_INIT;
DWORD g_slot = FLS_OUT_OF_INDEXES;

void WINAPI FreeGlobals(void* globals) { HeapFree(GetProcessHeap(), 0, globals); }

BOOL CALLBACK AllocateSlot(INIT_ONCE* /*once*/, void* /*parameter*/, void** /*context*/) {
  g_slot = FlsAlloc(FreeGlobals);
  return g_slot != FLS_OUT_OF_INDEXES;
}

Globals* ThreadGlobals() noexcept {
  // Without a slot or memory, exceptions cannot work at all; libsupc++ gives
  // up the same way.
  if (!InitOnceExecuteOnce(&g_slotOnce, AllocateSlot, nullptr, nullptr)) std::terminate();
  void* globals = FlsGetValue(g_slot);
  if (globals == nullptr) {
    globals = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Globals));
    if (globals == nullptr || !FlsSetValue(g_slot, globals)) std::terminate();
  }
  return static_cast<Globals*>(globals);
}

// After FreeLibrary, threads that threw inside the DLL must not call back into
// unmapped code when they end; freeing the slot runs the callback for every
// thread's globals now. Runs with the DLL's other exit-time destruction.
__attribute__((destructor)) void ReleaseSlot() {
  if (g_slot != FLS_OUT_OF_INDEXES) FlsFree(g_slot);
}

}  // namespace

Globals* __cxxabiv1::__cxa_get_globals() noexcept { return ThreadGlobals(); }
Globals* __cxxabiv1::__cxa_get_globals_fast() noexcept { return ThreadGlobals(); }

extern "C" {

extern const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback;
const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;

}  // extern "C"
