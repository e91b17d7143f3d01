// probe_format.cpp - one log line per conversion whose output differs between
// C runtimes, formatted by the library's own formatter.

#include <stddef.h>
#include <stdint.h>

#include <limits>

#include "probe.h"
#include "znutils.h"

ZN_PROBE_SCENARIO(LogConversions, "log-conversions") {
  void* const pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234abcd));
  LogWrite(true, "p", "%p", pointer);
  LogWrite(true, "e", "%e", 1234.5);
  LogWrite(true, "a", "%a", 1.0);
  LogWrite(true, "a", "%a", 0.1);
  LogWrite(true, "g", "%g", 1e-10);
  LogWrite(true, "zu", "%zu", static_cast<size_t>(-1));
  LogWrite(true, "hhd", "%hhd", static_cast<signed char>(-128));
  LogWrite(true, "lld", "%lld", static_cast<long long>(INT64_MIN));
#if defined(_WIN32)
  // The Microsoft runtimes' own length modifier; glibc reads "I" as a flag.
  LogWrite(true, "I64d", "%I64d", static_cast<long long>(INT64_MIN));
#endif
  // The x86 "indefinite" NaN (sign set, no payload), which 0.0 / 0.0 gives
  // when the processor computes it; spelled out, since a compiler that folds
  // the division may give the NaN of the other sign.
  LogWrite(true, "inf", "%f %f", 1.0 / 0.0, -std::numeric_limits<double>::quiet_NaN());
  // The conversions the library writes without the runtime, at their edges:
  // the same bytes on every target.
  LogWrite(true, "d", "%d %i %u %s %%|%s", static_cast<int>(INT32_MIN), -7,
           static_cast<unsigned int>(UINT32_MAX), "text", "");
  ::zn::probe::Print("done", 1);
  return 0;
}
