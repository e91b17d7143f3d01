// tls_support.cpp - the module's TLS directory, for code that uses
// thread_local (and the thread-safe statics' epoch, which is one).
//
// The compiler puts thread_local data into .tls$ and reaches it through
// _tls_index, the module's slot in each thread's TLS array, which the loader
// fills in from _tls_used; the linker sorts .tls$ between the two markers
// below, and lld-link makes _tls_used the image's TLS directory. A module
// that uses no thread_local never links this object and so has no TLS
// directory.
//
// thread_local objects with a dynamic initialiser are built on first use in
// a thread (__dyn_tls_on_demand_init, over the .CRT$XDx table) or when the
// thread starts; those with a destructor are destroyed when the thread ends
// (__tlregdtor's list), and a program's main thread's in exit(), before the
// static objects, as Visual C++'s runtime does.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdlib.h>

extern "C" {

typedef void(__cdecl* ZnTlsFunction)(void);
__declspec(dllimport) void __cdecl _register_thread_local_exe_atexit_callback(
    PIMAGE_TLS_CALLBACK callback);

ULONG _tls_index = 0;

#pragma section(".tls", read, write)
#pragma section(".tls$ZZZ", read, write)
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;

#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLC", long, read)
#pragma section(".CRT$XLD", long, read)
#pragma section(".CRT$XLZ", long, read)
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = nullptr;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = nullptr;

#pragma section(".CRT$XDA", long, read)
#pragma section(".CRT$XDZ", long, read)
__declspec(allocate(".CRT$XDA")) ZnTlsFunction __xd_a = nullptr;
__declspec(allocate(".CRT$XDZ")) ZnTlsFunction __xd_z = nullptr;

#pragma section(".rdata$T", long, read)
extern const IMAGE_TLS_DIRECTORY64 _tls_used;
__declspec(allocate(".rdata$T")) const IMAGE_TLS_DIRECTORY64 _tls_used = {
    reinterpret_cast<ULONGLONG>(&_tls_start),
    reinterpret_cast<ULONGLONG>(&_tls_end),
    reinterpret_cast<ULONGLONG>(&_tls_index),
    reinterpret_cast<ULONGLONG>(&__xl_a + 1),
    0,
    0};

__declspec(thread) bool __tls_guard = false;

void __cdecl __dyn_tls_on_demand_init(void) noexcept {
  if (__tls_guard) return;
  __tls_guard = true;
  for (ZnTlsFunction* entry = &__xd_a + 1; entry < &__xd_z; ++entry)
    if (*entry != nullptr) (*entry)();
}

}  // extern "C"

namespace {

struct ThreadDestructor {
  ZnTlsFunction function;
  ThreadDestructor* next;
};
__declspec(thread) ThreadDestructor* t_destructors = nullptr;

}  // namespace

extern "C" {

// The TLS callbacks, by Visual C++'s names: the compiler asks the linker to
// keep __dyn_tls_init in a module with a dynamically initialised
// thread_local.
void NTAPI __dyn_tls_dtor(PVOID module, DWORD reason, PVOID reserved);

void NTAPI __dyn_tls_init(PVOID module, DWORD reason, PVOID /*reserved*/) {
  if (reason == DLL_THREAD_ATTACH) __dyn_tls_on_demand_init();
  // The UCRT's exit() runs a program's callback before the exit-time table.
  if (reason == DLL_PROCESS_ATTACH && module == GetModuleHandleW(nullptr))
    _register_thread_local_exe_atexit_callback(__dyn_tls_dtor);
}

// Newest first; a destructor may register another object's.
void NTAPI __dyn_tls_dtor(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason != DLL_THREAD_DETACH && reason != DLL_PROCESS_DETACH) return;
  while (ThreadDestructor* entry = t_destructors) {
    t_destructors = entry->next;
    entry->function();
    free(entry);
  }
}

__declspec(allocate(".CRT$XLC")) PIMAGE_TLS_CALLBACK zn_tls_build = __dyn_tls_init;
__declspec(allocate(".CRT$XLD")) PIMAGE_TLS_CALLBACK zn_tls_destroy = __dyn_tls_dtor;

int __cdecl __tlregdtor(ZnTlsFunction function) noexcept {
  auto* entry = static_cast<ThreadDestructor*>(malloc(sizeof(ThreadDestructor)));
  if (entry == nullptr) return -1;
  *entry = {function, t_destructors};
  t_destructors = entry;
  return 0;
}

}  // extern "C"

// The linker keeps the TLS directory and the callbacks, which nothing in the
// code refers to, whenever this object is linked.
#pragma comment(linker, "/include:_tls_used")
#pragma comment(linker, "/include:zn_tls_build")
#pragma comment(linker, "/include:zn_tls_destroy")
