// compiler.h - what the two compilers of the DLL (g++ and clang in GNU mode,
// Visual C++ and clang-cl in MSVC mode) spell differently, as macros of
// this library's own, so that no other file tells compilers apart.

#ifndef ZNUTILS_BASE_COMPILER_H
#define ZNUTILS_BASE_COMPILER_H

// A function the optimiser must keep out of line (its frame stays its own).
#if defined(_MSC_VER) && !defined(__clang__)
#define ZN_NOINLINE __declspec(noinline)
#else
#define ZN_NOINLINE __attribute__((noinline))
#endif

// An object constructed before every other static initialiser of the
// module. The GNU toolchains order initialisers across files by priority;
// in MSVC mode the module's one dynamic initialiser is g_znGlobal's and the
// load work runs later, from DllMain, so the order is already the one needed.
#if defined(_MSC_VER)
#define ZN_CONSTRUCTED_FIRST
#else
#define ZN_CONSTRUCTED_FIRST __attribute__((init_priority(101)))
#endif

#endif  // ZNUTILS_BASE_COMPILER_H
