// hostinfo.h - host and graphics facts: the parts that tests reach directly.
//
// The exports of this subsystem (adapter texts, OpenGL version, vendor class,
// Windows version, tick conversion) are thin layers over the pure helpers
// below, which take no state and call no platform function, so that each rule
// can be checked with a table of texts and numbers.

#ifndef ZNUTILS_HOSTINFO_HOSTINFO_H
#define ZNUTILS_HOSTINFO_HOSTINFO_H

#include <stdint.h>

#include "znutils.h"

namespace zn::hostinfo {

// Size of each library-owned adapter text buffer, terminating NUL included.
inline constexpr int kTextBufferSize = 1024;

// A base-10 conversion as strtol does it, but saturating at the 32-bit range:
// leading white space, an optional sign, digits. `*end` (when `end` is not
// null) receives where the conversion stopped, which is `text` itself when no
// digits were read.
int32_t ParseDecimal(const char* text, const char** end);

struct GLVersion {
  int32_t major = 0;
  int32_t minor = 0;
};

// Major and minor OpenGL version from a driver's version text: the leading
// number, then, when one was read and the text goes on, the number after the
// one character that follows it, whatever that character is.
GLVersion ParseGLVersion(const char* text);

// The vendor class of a vendor text (letter case ignored), tested in a fixed
// order: "intel" first, then "nvidia" anywhere, then "ati " and "amd ". Only
// the first 1023 characters count, as many as the stored vendor text holds.
eGraphCardType ClassifyVendor(const char* vendor);

// ticks * 1000 / ticksPerSecond, exact, in its low 32 bits; 0 when
// ticksPerSecond is 0.
uint32_t TicksToMilliseconds(uint64_t ticks, uint64_t ticksPerSecond);

namespace internal {
void ResetAdapterInfo();
void ResetSystemQueries();
}  // namespace internal

// Back to the state at load: empty texts, versions 0.0, detection pending,
// Windows version not yet queried, counter frequency unknown.
inline void ResetForTesting() {
  internal::ResetAdapterInfo();
  internal::ResetSystemQueries();
}

}  // namespace zn::hostinfo

#endif  // ZNUTILS_HOSTINFO_HOSTINFO_H
