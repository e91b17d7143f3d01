// compiler.h - what the compilers of the library (g++ and clang in GNU mode,
// Visual C++ and clang-cl in MSVC mode) spell differently, as macros and
// inline functions of this library's own, so that no other file tells
// compilers apart.

#ifndef ZNUTILS_BASE_COMPILER_H
#define ZNUTILS_BASE_COMPILER_H

#include <stdint.h>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define ZN_COMPILER_CL 1  // cl.exe itself: no GNU builtins, no GNU attributes
#endif

// A function the optimiser must keep out of line (its frame stays its own).
#if defined(ZN_COMPILER_CL)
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

// A function that the loader runs once the module's static initialisers
// have run, and one it runs as the module is unloaded (GNU toolchains: the
// ELF shared library, and mingw-w64's DLL; in MSVC mode DllMain does this).
#if !defined(_MSC_VER)
#define ZN_RUN_AT_LOAD __attribute__((constructor))
#define ZN_RUN_AT_UNLOAD __attribute__((destructor))
#endif

// Around a call of a function that the system's headers mark deprecated,
// which the library calls on purpose.
#if defined(ZN_COMPILER_CL)
#define ZN_ALLOW_DEPRECATED_BEGIN __pragma(warning(push)) __pragma(warning(disable : 4996))
#define ZN_ALLOW_DEPRECATED_END __pragma(warning(pop))
#else
#define ZN_ALLOW_DEPRECATED_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define ZN_ALLOW_DEPRECATED_END _Pragma("GCC diagnostic pop")
#endif

// Whether AddressSanitizer (whose leak checker comes with it) or the leak
// checker alone is compiled in.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZN_LEAK_CHECKED 1
#endif
#if __has_feature(address_sanitizer)
#define ZN_ADDRESS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZN_LEAK_CHECKED 1
#define ZN_ADDRESS_SANITIZED 1
#endif

// The processor's cpuid instruction, where the target has one.
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#if !defined(ZN_COMPILER_CL)
#include <intrin.h>
#endif
#define ZN_HAVE_CPUID 1
#elif !defined(_MSC_VER) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define ZN_HAVE_CPUID 1
#endif

namespace zn::base {

#if defined(ZN_HAVE_CPUID)
// The four registers that cpuid answers for `leaf`: eax, ebx, ecx, edx.
inline void Cpuid(unsigned leaf, unsigned registers[4]) {
#if defined(_MSC_VER)
  int values[4];
  __cpuid(values, static_cast<int>(leaf));
  for (int i = 0; i < 4; ++i) registers[i] = static_cast<unsigned>(values[i]);
#else
  __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
#endif
}
#endif

// Every target of the library is little-endian (x86-64 Windows and Linux).
#if defined(_MSC_VER)
inline constexpr bool kLittleEndian = true;  // every Windows target is
#else
inline constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#endif

// Untorn 32-bit loads and stores of a word that other threads (and other
// modules, which read the library's records byte by byte) may read or write
// at the same time: relaxed, or ordering what comes after the load (acquire)
// or before the store (release). On x86-64 each is one plain move; cl.exe
// spells it with its volatile intrinsics and a compiler barrier.
#if defined(ZN_COMPILER_CL)
inline uint32_t LoadRelaxed(const uint32_t* word) {
  return static_cast<uint32_t>(
      __iso_volatile_load32(reinterpret_cast<const volatile __int32*>(word)));
}
inline void StoreRelaxed(uint32_t* word, uint32_t value) {
  __iso_volatile_store32(reinterpret_cast<volatile __int32*>(word), static_cast<__int32>(value));
}
inline uint32_t LoadAcquire(const uint32_t* word) {
  const uint32_t value = LoadRelaxed(word);
  _ReadWriteBarrier();
  return value;
}
inline void StoreRelease(uint32_t* word, uint32_t value) {
  _ReadWriteBarrier();
  StoreRelaxed(word, value);
}
#else
inline uint32_t LoadRelaxed(const uint32_t* word) {
  return __atomic_load_n(word, __ATOMIC_RELAXED);
}
inline void StoreRelaxed(uint32_t* word, uint32_t value) {
  __atomic_store_n(word, value, __ATOMIC_RELAXED);
}
inline uint32_t LoadAcquire(const uint32_t* word) {
  return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}
inline void StoreRelease(uint32_t* word, uint32_t value) {
  __atomic_store_n(word, value, __ATOMIC_RELEASE);
}
#endif

// The same for a signed word.
inline int32_t LoadRelaxed(const int32_t* word) {
  return static_cast<int32_t>(LoadRelaxed(reinterpret_cast<const uint32_t*>(word)));
}
inline void StoreRelaxed(int32_t* word, int32_t value) {
  StoreRelaxed(reinterpret_cast<uint32_t*>(word), static_cast<uint32_t>(value));
}
inline int32_t LoadAcquire(const int32_t* word) {
  return static_cast<int32_t>(LoadAcquire(reinterpret_cast<const uint32_t*>(word)));
}
inline void StoreRelease(int32_t* word, int32_t value) {
  StoreRelease(reinterpret_cast<uint32_t*>(word), static_cast<uint32_t>(value));
}

}  // namespace zn::base

#endif  // ZNUTILS_BASE_COMPILER_H
