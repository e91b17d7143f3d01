// stdlib.h - Wine's, with the UCRT functions the STL's <cstdlib> names and
// Wine's header lacks, and <errno.h>, whose codes the STL's <string> uses
// after <cstdlib> alone as the UCRT's headers allow.

#include_next <stdlib.h>

#ifndef ZN_SHIM_STDLIB_H
#define ZN_SHIM_STDLIB_H
#include <errno.h>
#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) unsigned int __cdecl _set_abort_behavior(unsigned int flags,
                                                               unsigned int mask);
__declspec(dllimport) int __cdecl _dupenv_s(char** value, size_t* size, const char* name);
__declspec(dllimport) int __cdecl at_quick_exit(void(__cdecl* function)(void));
__declspec(dllimport) __declspec(noreturn) void __cdecl quick_exit(int status);
// Declared for the STL's using-declarations; Wine's ucrtbase.dll does not
// export at_quick_exit, so a call of it fails to link rather than to run.
static inline long double __cdecl fabsl(long double value) { return __builtin_fabsl(value); }
#ifdef __cplusplus
}
#endif
#endif  // ZN_SHIM_STDLIB_H
