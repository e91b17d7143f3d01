// client_format.cpp - a module that logs with the C99 conversions the library
// formats; compiled with -Wformat -Werror, it must draw no warning. With
// ZN_WRONG_ARGUMENT it passes a text for "%d", which must still be caught.

#include <stddef.h>

#include "znutils.h"

void LogSome(size_t count, signed char small, long long big, const void* where, double value) {
  LogWrite(false, "fmt", "%zu %hhd %lld %p %e %a", count, small, big, where, value, value);
  LogWrite(true, "fmt", "%zx %hhu %jd %td", count, static_cast<unsigned char>(small),
           static_cast<intmax_t>(big), static_cast<ptrdiff_t>(count));
#if defined(_MSC_VER)
  // The Microsoft runtimes' own size prefix, which the UCRT formats and
  // clang-cl's check knows.
  LogWrite(false, "fmt", "%I64d %I64u", big, static_cast<unsigned long long>(big));
#endif
#if defined(ZN_WRONG_ARGUMENT)
  LogWrite(false, "fmt", "%d", "text");
#endif
}
