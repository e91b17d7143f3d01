// gs_support.cpp - the module's stack cookie, which code built with /GS
// (the compiler's default) stores in each protected frame and checks before
// it returns.
//
// The value is the module's own and new in every process: the loader sets
// it from the load configuration's pointer (load_config.cpp) where it finds
// the well-known initial value, and the entry points call
// __security_init_cookie first thing, before any protected function that
// returns, for a loader that did not. The start-up code itself is built
// without /GS, since a frame that it protected would outlive the change.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Visual C++'s initial value: what a loader looks for to know that the
// module's cookie is still unset.
constexpr unsigned __int64 kDefaultCookie = 0x00002B992DDFA232ull;

}  // namespace

extern "C" {

unsigned __int64 __security_cookie = kDefaultCookie;
unsigned __int64 __security_cookie_complement = ~kDefaultCookie;

void __cdecl __security_init_cookie(void) {
  if (__security_cookie != kDefaultCookie) {
    __security_cookie_complement = ~__security_cookie;
    return;
  }
  // What differs from process to process and from start to start: the
  // time, the process and thread ids, the performance counter, and where
  // the stack lies.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  unsigned __int64 cookie =
      (static_cast<unsigned __int64>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  cookie ^= GetCurrentThreadId();
  cookie ^= static_cast<unsigned __int64>(GetCurrentProcessId()) << 16;
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  cookie ^= (static_cast<unsigned __int64>(counter.LowPart) << 32) ^
            static_cast<unsigned __int64>(counter.QuadPart);
  cookie ^= reinterpret_cast<unsigned __int64>(&cookie);
  // The top 16 bits stay clear, as Visual C++'s do, so that a cookie is
  // never a valid pointer of the user's half of the address space.
  cookie &= 0x0000FFFFFFFFFFFFull;
  if (cookie == kDefaultCookie) ++cookie;
  __security_cookie = cookie;
  __security_cookie_complement = ~cookie;
}

[[noreturn]] void __cdecl __report_gsfailure(unsigned __int64 /*cookie*/) {
  __fastfail(2);  // FAST_FAIL_STACK_COOKIE_CHECK_FAILURE
}

void __cdecl __security_check_cookie(unsigned __int64 cookie) {
  if (cookie != __security_cookie) __report_gsfailure(cookie);
}

}  // extern "C"
