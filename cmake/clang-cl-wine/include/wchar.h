// wchar.h - Wine's, but with the UCRT's 8-byte mbstate_t (Wine's header
// has a 4-byte one): the STL's stream positions hold one, and msvcp140.dll
// reads them by the UCRT's layout. Wine's declarations of the functions that
// take one are renamed away and declared again with the UCRT's type; the
// C99 wide forms that Wine's header lacks are added.

#ifndef ZN_SHIM_WCHAR_H
#define ZN_SHIM_WCHAR_H

#include "zn_mbstate.h"

#define mbstate_t zn_wine_mbstate_t
#define mbrlen zn_wine_mbrlen
#define mbrtowc zn_wine_mbrtowc
#define mbsrtowcs zn_wine_mbsrtowcs
#define wcrtomb zn_wine_wcrtomb
#define wcsrtombs zn_wine_wcsrtombs
#define mbrtoc16 zn_wine_mbrtoc16
#define mbrtoc32 zn_wine_mbrtoc32
#define c16rtomb zn_wine_c16rtomb
#define c32rtomb zn_wine_c32rtomb
#include_next <wchar.h>
#undef mbstate_t
#undef mbrlen
#undef mbrtowc
#undef mbsrtowcs
#undef wcrtomb
#undef wcsrtombs
#undef mbrtoc16
#undef mbrtoc32
#undef c16rtomb
#undef c32rtomb

#ifdef __cplusplus
extern "C" {
#endif
typedef _Mbstatet mbstate_t;

__declspec(dllimport) size_t __cdecl mbrlen(const char*, size_t, mbstate_t*);
__declspec(dllimport) size_t __cdecl mbrtowc(wchar_t*, const char*, size_t, mbstate_t*);
__declspec(dllimport) size_t __cdecl mbsrtowcs(wchar_t*, const char**, size_t, mbstate_t*);
__declspec(dllimport) size_t __cdecl wcrtomb(char*, wchar_t, mbstate_t*);
__declspec(dllimport) size_t __cdecl wcsrtombs(char*, const wchar_t**, size_t, mbstate_t*);
// Not exported by Wine's ucrtbase.dll: the UCRT's own meanings, inline.
static inline int __cdecl mbsinit(const mbstate_t* state) {
  return state == NULL || state->_Wchar == 0;
}
static inline int __cdecl fwide(FILE* file, int mode) {
  (void)file;
  return mode;
}
__declspec(dllimport) long double __cdecl wcstold(const wchar_t*, wchar_t**);

static inline int __cdecl vfwscanf(FILE* file, const wchar_t* format, va_list args) {
  return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, args);
}
static inline int __cdecl vwscanf(const wchar_t* format, va_list args) {
  return vfwscanf(stdin, format, args);
}
static inline int __cdecl vswscanf(const wchar_t* buffer, const wchar_t* format, va_list args) {
  return __stdio_common_vswscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format,
                                 NULL, args);
}
#ifdef __cplusplus
}
#endif

#endif  // ZN_SHIM_WCHAR_H
