// inttypes.h - Wine's, with the UCRT functions the STL's <cinttypes> names
// and Wine's header lacks; ucrtbase.dll exports all four.

#include_next <inttypes.h>

#ifndef ZN_SHIM_INTTYPES_H
#define ZN_SHIM_INTTYPES_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) intmax_t __cdecl imaxabs(intmax_t value);
__declspec(dllimport) imaxdiv_t __cdecl imaxdiv(intmax_t numerator, intmax_t denominator);
__declspec(dllimport) intmax_t __cdecl wcstoimax(const wchar_t* text, wchar_t** end, int base);
__declspec(dllimport) uintmax_t __cdecl wcstoumax(const wchar_t* text, wchar_t** end, int base);
#ifdef __cplusplus
}
#endif
#endif  // ZN_SHIM_INTTYPES_H
