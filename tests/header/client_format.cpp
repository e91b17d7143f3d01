// client_format.cpp - a module that logs with the conversions the library
// formats; compiled with -Wformat=2 -Werror (or /W4 /WX), it must draw no
// warning. With ZN_WRONG_ARGUMENT it passes a text for "%d", which must
// still be caught. With ZN_MICROSOFT_PREFIX it logs "%I64d" where the check
// does not know that prefix (g++ for Windows), for the warning the header
// says it draws there.

#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>

#include "znutils.h"

void LogSome(size_t count, signed char small, long long big, const void* where, double value) {
  LogWrite(false, "fmt", "%zu %hhd %lld %p %e %a", count, small, big, where, value, value);
  LogWrite(true, "fmt", "%zx %hhu %jd %td", count, static_cast<unsigned char>(small),
           static_cast<intmax_t>(big), static_cast<ptrdiff_t>(count));
  // What the header advises for 64-bit numbers wherever "%I64d" is flagged.
  LogWrite(false, "fmt", "%" PRId64 " %" PRIu64, static_cast<int64_t>(big),
           static_cast<uint64_t>(count));
#if (defined(_WIN32) && (defined(__clang__) || defined(_MSC_VER))) || defined(ZN_MICROSOFT_PREFIX)
  // The Microsoft runtimes' own size prefix, which both DLLs format and
  // clang's check knows on Windows targets.
  LogWrite(false, "fmt", "%I64d %I64u", big, static_cast<unsigned long long>(big));
#endif
#if defined(ZN_WRONG_ARGUMENT)
  LogWrite(false, "fmt", "%d", "text");
#endif
}
