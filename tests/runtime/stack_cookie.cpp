// Prints the module's stack cookie, which must be new in every process.

#include <cstdio>

extern "C" unsigned __int64 __security_cookie;

int main() {
  std::printf("cookie=%016llx\n", __security_cookie);
  return 0;
}
