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
//   so a thread that ever threw inside the DLL leaks nothing. A host may have
//   taken every slot; the globals then go to records kept by thread ID for the
//   life of the process (thread_records.h), since an exception that cannot
//   find its globals ends the process.
// - The CRT's dynamic-TLS hook is null: the DLL has no TLS data and no TLS
//   callback to run. Should anything pull the CRT's TLS support back in, its
//   own definition of the hook collides with this one and the link fails.

#include <cxxabi.h>

#include <atomic>
#include <exception>

#include "base/compiler.h"
#include "platform/win32/thread_records.h"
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

// Without a fiber-local slot: one record per thread ID (thread_records.h),
// the rest beyond its static ones from the process heap.
void* AllocateRecord(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

zn::platform::ThreadRecords<Globals, AllocateRecord> g_records;

// What the _fast form answers when even the records ran out: no exception
// caught, none in flight. It only reads; libsupc++ writes the globals through
// __cxa_get_globals, which has given up by then.
Globals g_none = {};

INIT_ONCE g_slotOnce = INIT_ONCE_STATIC_INIT;
DWORD g_slot = FLS_OUT_OF_INDEXES;

void WINAPI FreeGlobals(void* globals) { HeapFree(GetProcessHeap(), 0, globals); }

// Tried once per process: a host that took every slot keeps them.
BOOL CALLBACK AllocateSlot(INIT_ONCE* /*once*/, void* /*parameter*/, void** /*context*/) {
  g_slot = FlsAlloc(FreeGlobals);
  return TRUE;
}

// The calling thread's globals, made on its first call; null when there is
// no memory left for them.
Globals* ThreadGlobals() noexcept {
  InitOnceExecuteOnce(&g_slotOnce, AllocateSlot, nullptr, nullptr);
  if (g_slot == FLS_OUT_OF_INDEXES) return g_records.FindOrAdd(GetCurrentThreadId());
  if (void* globals = FlsGetValue(g_slot)) return static_cast<Globals*>(globals);
  // A thread whose globals could not go into the slot keeps its record.
  const DWORD thread = GetCurrentThreadId();
  if (Globals* globals = g_records.Find(thread)) return globals;
  void* globals = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Globals));
  if (globals != nullptr && FlsSetValue(g_slot, globals)) return static_cast<Globals*>(globals);
  if (globals != nullptr) HeapFree(GetProcessHeap(), 0, globals);
  return g_records.FindOrAdd(thread);
}

// After FreeLibrary, threads that threw inside the DLL must not call back into
// unmapped code when they end; freeing the slot runs the callback for every
// thread's globals now. Runs with the DLL's other exit-time destruction.
ZN_RUN_AT_UNLOAD void ReleaseSlot() {
  if (g_slot != FLS_OUT_OF_INDEXES) FlsFree(g_slot);
}

}  // namespace

// Without memory for its globals not even the first throw can work;
// libsupc++ gives up the same way.
Globals* __cxxabiv1::__cxa_get_globals() noexcept {
  Globals* globals = ThreadGlobals();
  if (globals == nullptr) std::terminate();
  return globals;
}

// libsupc++ calls this form where the globals exist already, and it must
// never terminate: a terminate from inside the runtime's own exception
// handling ends in "terminate called recursively".
Globals* __cxxabiv1::__cxa_get_globals_fast() noexcept {
  Globals* globals = ThreadGlobals();
  return globals != nullptr ? globals : &g_none;
}
extern "C" {

extern const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback;
const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;

}  // extern "C"
