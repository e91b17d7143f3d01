// time.h - Wine's, with C11's timespec and timespec_get as the UCRT
// declares them (over its _timespec64_get).

#include_next <time.h>

#ifndef ZN_SHIM_TIME_H
#define ZN_SHIM_TIME_H
#ifdef __cplusplus
extern "C" {
#endif
#ifndef _CRT_NO_TIME_T
struct timespec {
  time_t tv_sec;
  long tv_nsec;
};
#endif
#ifndef TIME_UTC
#define TIME_UTC 1
#endif
__declspec(dllimport) int __cdecl _timespec64_get(struct timespec* when, int base);
static inline int __cdecl timespec_get(struct timespec* when, int base) {
  return _timespec64_get(when, base);
}
static inline errno_t __cdecl localtime_s(struct tm* result, const time_t* when) {
  return _localtime64_s(result, when);
}
#ifdef __cplusplus
}
#endif
#endif  // ZN_SHIM_TIME_H
