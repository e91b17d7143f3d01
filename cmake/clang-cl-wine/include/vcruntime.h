// vcruntime.h - what the Microsoft STL expects of the Visual C++ runtime's
// own header, for builds against Wine's C headers (which have none).
//
// Visual Studio ships this header with vcruntime140.dll; Wine's headers do
// not, and the STL includes it first thing. These are the macros the STL's
// headers use, with the values Visual Studio's header gives them for a /MD
// build (the runtime in DLLs), plus the few C declarations it makes.

#ifndef ZN_SHIM_VCRUNTIME_H
#define ZN_SHIM_VCRUNTIME_H

#include <corecrt.h>
#include <stdarg.h>
#include <stddef.h>
#include "zn_wine_undo_inline.h"

#define _VCRUNTIME_H

// The STL's headers are empty to the resource compiler and the like.
#ifndef _STL_COMPILER_PREPROCESSOR
#if defined(RC_INVOKED) || defined(Q_MOC_RUN) || defined(__midl)
#define _STL_COMPILER_PREPROCESSOR 0
#else
#define _STL_COMPILER_PREPROCESSOR 1
#endif
#endif
#define _VCRT_COMPILER_PREPROCESSOR 1
#define _CRT_PACKING 8
#define _HAS_NODISCARD 1
#define _NODISCARD [[nodiscard]]
#define __CLR_OR_THIS_CALL
#define __CLRCALL_OR_CDECL __cdecl
#define __CLRCALL_PURE_OR_CDECL __cdecl
#ifndef __CRTDECL
#define __CRTDECL __cdecl
#endif
#define _VCRT_ALIGN(x) __declspec(align(x))

// The language modes the STL tells apart, from clang-cl's /std: option.
#ifndef _HAS_CXX17
#define _HAS_CXX17 (_MSVC_LANG > 201402L)
#endif
#ifndef _HAS_CXX20
#define _HAS_CXX20 (_MSVC_LANG > 201703L)
#endif
#ifndef _HAS_CXX23
#define _HAS_CXX23 (_MSVC_LANG > 202002L)
#endif

#ifndef _HAS_EXCEPTIONS
#define _HAS_EXCEPTIONS 1
#endif

#ifndef _CRT_BEGIN_C_HEADER
#define _CRT_BEGIN_C_HEADER extern "C" {
#define _CRT_END_C_HEADER }
#endif

// The C++ runtime's satellite DLLs (msvcp140_1.dll, msvcp140_2.dll).
#define _CRT_SATELLITE_1 __declspec(dllimport)
#define _CRT_SATELLITE_2 __declspec(dllimport)
#define _CRT_SATELLITE_CODECVT_IDS __declspec(dllimport)
#define _CRT_SATELLITE_CODECVT_IDS_NOIMPORT
#define _PGLOBAL
#ifndef _MRTIMP2
#define _MRTIMP2 __declspec(dllimport)
#endif

#ifndef _VCRTIMP
#define _VCRTIMP __declspec(dllimport)
#endif
#ifndef _CRTIMP2
#define _CRTIMP2 __declspec(dllimport)
#endif

#define _VCRUNTIME_DISABLE_WARNINGS
#define _VCRUNTIME_RESTORE_WARNINGS

#ifndef _CRT_STRINGIZE
#define _CRT_STRINGIZE_(x) #x
#define _CRT_STRINGIZE(x) _CRT_STRINGIZE_(x)
#endif
#ifndef _CRT_WIDE
#define _CRT_WIDE_(s) L##s
#define _CRT_WIDE(s) _CRT_WIDE_(s)
#endif
#ifndef _CRT_CONCATENATE
#define _CRT_CONCATENATE_(a, b) a##b
#define _CRT_CONCATENATE(a, b) _CRT_CONCATENATE_(a, b)
#endif
#ifndef _CRT_UNPARENTHESIZE
#define _CRT_UNPARENTHESIZE_(...) __VA_ARGS__
#define _CRT_UNPARENTHESIZE(...) _CRT_UNPARENTHESIZE_ __VA_ARGS__
#endif

#define _CRT_DEPRECATE_TEXT(_Text) __declspec(deprecated(_Text))
#ifndef _CRT_INSECURE_DEPRECATE
#define _CRT_INSECURE_DEPRECATE(_Replacement)
#endif
#ifndef _CRT_SECURE_NO_WARNINGS
#define _CRT_SECURE_NO_WARNINGS
#endif

#ifndef _CRT_GUARDOVERFLOW
#define _CRT_GUARDOVERFLOW
#endif
#ifndef _CONST_RETURN
#define _CONST_RETURN const
#endif
#define _CRT_ALIGN(x) __declspec(align(x))
#define _VCRT_NOALIAS __declspec(noalias)
#define _VCRT_RESTRICT __declspec(restrict)
#define _VCRT_ALLOCATOR __declspec(allocator)
#define _CRT_HYBRIDPATCHABLE
#define _CRTRESTRICT __declspec(restrict)

#ifdef __cplusplus
extern "C" {
#endif
#if !defined(_UINTPTR_T_DEFINED)
#define _UINTPTR_T_DEFINED
typedef unsigned __int64 uintptr_t;
#endif
void __cdecl __security_init_cookie(void);
extern unsigned __int64 __security_cookie;
#ifdef __cplusplus
}
#endif

#endif  // ZN_SHIM_VCRUNTIME_H
