// config.h - the library's configuration record.
//
// One ZnConfig per process: cleared and filled from the settings at load,
// handed out by znGetConfig, replaced whole by znSetConfig, and read by the
// log writer on every call.

#ifndef ZNUTILS_SETTINGS_CONFIG_H
#define ZNUTILS_SETTINGS_CONFIG_H

#include <stddef.h>
#include <stdint.h>

#include "base/compiler.h"
#include "znutils.h"

namespace zn::settings {

// Sets every byte of the record to zero.
void ClearConfig();

// The library's record (what znGetConfig hands out).
const ZnConfig& CurrentConfig();

// Replaces the whole record (znSetConfig, and the load).
void ReplaceConfig(const ZnConfig& config);

namespace internal {
extern ZnConfig g_config;  // the record itself; use the functions here
}  // namespace internal

// The two fields the log writer reads on every call, inline because the
// trace-level test is all that an unforced call costs with logging off. Each
// is one untorn atomic read of the 32-bit word that ReplaceConfig stores; a
// znSetConfig running at the same moment may have replaced one field and not
// yet the other.
inline int32_t TraceLevel() { return base::LoadRelaxed(&internal::g_config.traceLevel); }

// `console` is the first byte of the word at offset 12 (both targets are
// little-endian).
inline bool ConsoleFlag() {
  static_assert(offsetof(ZnConfig, console) % sizeof(uint32_t) == 0, "console starts a word");
  static_assert(base::kLittleEndian, "console is the word's low byte");
  const uint32_t* word = reinterpret_cast<const uint32_t*>(&internal::g_config) +
                         offsetof(ZnConfig, console) / sizeof(uint32_t);
  return (base::LoadRelaxed(word) & 0xFFu) != 0;
}

}  // namespace zn::settings

#endif  // ZNUTILS_SETTINGS_CONFIG_H
