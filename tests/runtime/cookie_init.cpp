// The start-up code's own stack cookie, where no loader set one: the cookie
// is put back to Visual C++'s initial value and the initialiser called, as
// the entry point calls it. The new cookie is stored with its complement,
// is no longer the initial value, and has its top 16 bits clear. Built
// without /GS, since it changes the cookie under its own frame.

#include <cstdio>

extern "C" {
extern unsigned __int64 __security_cookie;
extern unsigned __int64 __security_cookie_complement;
void __cdecl __security_init_cookie(void);
}

int main() {
  constexpr unsigned __int64 kDefaultCookie = 0x00002B992DDFA232ull;
  __security_cookie = kDefaultCookie;
  __security_init_cookie();
  const unsigned __int64 cookie = __security_cookie;
  std::printf("changed=%d complement=%d top=%04llx cookie=%016llx\n",
              cookie != kDefaultCookie ? 1 : 0, __security_cookie_complement == ~cookie ? 1 : 0,
              cookie >> 48, cookie);
  return 0;
}
