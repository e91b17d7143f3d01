// settings_decode.h - what the settings mean: the keys the library acts on,
// and the configuration that a settings map gives.
//
// Pure functions of the map: no file, no console, no global record. The
// load applies what they answer (module/attach.cpp); zninfo calls the same
// functions to say what the library will make of a file, so that the two
// never disagree.

#ifndef ZNUTILS_SETTINGS_SETTINGS_DECODE_H
#define ZNUTILS_SETTINGS_SETTINGS_DECODE_H

#include <stdint.h>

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

// The trace level that a trace key sets when it is present (its value is
// never looked at); TRACE_NONE for any other key. Of several trace keys the
// one of the highest level counts.
int32_t TraceLevelOfKey(const char* key);

// The GPU version that a "gpu.version" value forces: the number read as atol
// reads it when it is 1 or 2, else 0 (none forced).
int32_t ForcedVersion(const char* value);

// What a settings map sets.
struct DecodedSettings {
  int32_t traceLevel = TRACE_NONE;
  const char* traceKey = nullptr;  // the key that sets traceLevel; null for none
  bool fps = false;
  bool console = false;
  int32_t gpuVersion = 0;  // 0: none forced
  bool disableFenceSync = false;
};

DecodedSettings DecodeSettings(const SettingsMap& map);

// The configuration record that the settings give at load: `decoded` in its
// five fields, every other byte zero.
void ConfigFromSettings(const DecodedSettings& decoded, ZnConfig* config);

}  // namespace zn::settings

#endif  // ZNUTILS_SETTINGS_SETTINGS_DECODE_H
