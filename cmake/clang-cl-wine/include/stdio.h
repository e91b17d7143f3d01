// stdio.h - Wine's, with the C99 scanf forms over a va_list that the UCRT
// has (through its __stdio_common_ functions) and Wine's header does not
// declare; the STL's <cstdio> names them. Also the UCRT's access to a
// stream's buffer, which the STL's file streams use.

#include_next <stdio.h>
#include "zn_mbstate.h"

#ifndef ZN_SHIM_STDIO_H
#define ZN_SHIM_STDIO_H
#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) int __cdecl _get_stream_buffer_pointers(FILE* stream, char*** base,
                                                              char*** next, int** count);
static inline int __cdecl vfscanf(FILE* file, const char* format, va_list args) {
  return __stdio_common_vfscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, args);
}
static inline int __cdecl vscanf(const char* format, va_list args) {
  return vfscanf(stdin, format, args);
}
static inline int __cdecl vsscanf(const char* buffer, const char* format, va_list args) {
  return __stdio_common_vsscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format, NULL,
                                args);
}
#ifdef __cplusplus
}
#endif
#endif  // ZN_SHIM_STDIO_H
