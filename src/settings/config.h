// config.h - the library's configuration record.
//
// One ZnConfig per process: cleared and filled from the settings at load,
// handed out by znGetConfig, replaced whole by znSetConfig, and read by the
// log writer on every call.

#ifndef ZNUTILS_SETTINGS_CONFIG_H
#define ZNUTILS_SETTINGS_CONFIG_H

#include "settings/settings_file.h"
#include "znutils.h"

namespace zn::settings {

// The settings keys the library itself acts on.
inline constexpr const char kKeyTraceAll[] = "gpu.trace_all";
inline constexpr const char kKeyPrintCall[] = "gpu.print_call";
inline constexpr const char kKeyTraceError[] = "gpu.trace_error";
inline constexpr const char kKeyInfo[] = "gpu.info";
inline constexpr const char kKeyFps[] = "gpu.fps";
inline constexpr const char kKeyConsole[] = "gpu.console";
inline constexpr const char kKeyVersion[] = "gpu.version";
inline constexpr const char kKeyDisableFenceSync[] = "gpu.disable_fence_sync";

// Sets every byte of the record to zero.
void ClearConfig();

// Sets trace level, fps, console, forced GPU version and the fence-sync
// switch from `map`, opening a console and printing the start-up notices
// where the settings ask for it.
void ApplySettings(const SettingsMap& map);

// The library's record (what znGetConfig hands out).
const ZnConfig& CurrentConfig();

// Replaces the whole record (znSetConfig).
void ReplaceConfig(const ZnConfig& config);

namespace internal {
extern ZnConfig g_config;  // the record itself; use the functions here
}  // namespace internal

// The two fields the log writer reads on every call, inline because the
// trace-level test is all that an unforced call costs with logging off. Each
// is one untorn atomic read of the 32-bit word that ReplaceConfig stores; a
// znSetConfig running at the same moment may have replaced one field and not
// yet the other.
inline int32_t TraceLevel() {
  return __atomic_load_n(&internal::g_config.traceLevel, __ATOMIC_RELAXED);
}

// `console` is the first byte of the word at offset 12 (both targets are
// little-endian).
inline bool ConsoleFlag() {
  static_assert(offsetof(ZnConfig, console) % sizeof(uint32_t) == 0, "console starts a word");
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "console is the word's low byte");
  const uint32_t* word = reinterpret_cast<const uint32_t*>(&internal::g_config) +
                         offsetof(ZnConfig, console) / sizeof(uint32_t);
  return (__atomic_load_n(word, __ATOMIC_RELAXED) & 0xFFu) != 0;
}

}  // namespace zn::settings

#endif  // ZNUTILS_SETTINGS_CONFIG_H
