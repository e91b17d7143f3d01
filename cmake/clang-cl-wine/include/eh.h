// eh.h - the terminate and unexpected handlers, with C linkage as the
// UCRT exports them. Wine's header declares terminate() with C++ linkage,
// which the Microsoft STL's own declaration of it contradicts.

#ifndef ZN_SHIM_EH_H
#define ZN_SHIM_EH_H
#define __WINE_EH_H
#define _INC_EH

#include <corecrt.h>

#pragma pack(push, 8)

extern "C" {
typedef void(__cdecl* terminate_handler)(void);
typedef void(__cdecl* terminate_function)(void);
typedef void(__cdecl* unexpected_handler)(void);
typedef void(__cdecl* unexpected_function)(void);
struct _EXCEPTION_POINTERS;
typedef void(__cdecl* _se_translator_function)(unsigned int, struct _EXCEPTION_POINTERS*);

__declspec(dllimport) terminate_handler __cdecl set_terminate(terminate_handler handler) noexcept;
__declspec(dllimport) terminate_handler __cdecl _get_terminate(void);
__declspec(dllimport) __declspec(noreturn) void __cdecl terminate(void) noexcept;
__declspec(dllimport) __declspec(noreturn) void __cdecl unexpected(void);
__declspec(dllimport) unexpected_handler __cdecl _get_unexpected(void);
__declspec(dllimport) unexpected_handler
    __cdecl set_unexpected(unexpected_handler handler) noexcept;
__declspec(dllimport) _se_translator_function
    __cdecl set_se_translator(_se_translator_function function);
__declspec(dllimport) int __cdecl __uncaught_exceptions(void);
__declspec(dllimport) bool __cdecl __uncaught_exception(void);
}

#pragma pack(pop)

#endif  // ZN_SHIM_EH_H
