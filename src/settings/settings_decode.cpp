// settings_decode.cpp - what the settings mean.

#include "settings/settings_decode.h"

#include <stdlib.h>
#include <string.h>

namespace zn::settings {
namespace {

struct TraceKey {
  const char* name;
  int32_t level;
};

// Highest level first: the first one present counts.
constexpr TraceKey kTraceKeys[] = {
    {kKeyTraceAll, TRACE_ALL},
    {kKeyPrintCall, TRACE_PRINT_CALL},
    {kKeyTraceError, TRACE_ERROR},
    {kKeyInfo, TRACE_INFO},
};

}  // namespace

int32_t TraceLevelOfKey(const char* key) {
  for (const TraceKey& trace : kTraceKeys)
    if (strcmp(key, trace.name) == 0) return trace.level;
  return TRACE_NONE;
}

int32_t ForcedVersion(const char* value) {
  // As atol reads it, but without atol's undefined overflow.
  const long forced = strtol(value, nullptr, 10);
  return forced == 1 || forced == 2 ? static_cast<int32_t>(forced) : 0;
}

DecodedSettings DecodeSettings(const SettingsMap& map) {
  DecodedSettings decoded;
  for (const TraceKey& trace : kTraceKeys) {
    if (map.count(trace.name) == 0) continue;
    decoded.traceLevel = trace.level;
    decoded.traceKey = trace.name;
    break;
  }
  decoded.fps = map.count(kKeyFps) != 0;
  decoded.console = map.count(kKeyConsole) != 0;
  const auto version = map.find(kKeyVersion);
  if (version != map.end()) decoded.gpuVersion = ForcedVersion(version->second.c_str());
  decoded.disableFenceSync = map.count(kKeyDisableFenceSync) != 0;
  return decoded;
}

void ConfigFromSettings(const DecodedSettings& decoded, ZnConfig* config) {
  memset(config, 0, sizeof(*config));
  config->traceLevel = decoded.traceLevel;
  config->fps = decoded.fps ? 1 : 0;
  config->console = decoded.console ? 1 : 0;
  config->gpuVersion = decoded.gpuVersion;
  config->disableFenceSync = decoded.disableFenceSync ? 1 : 0;
}

}  // namespace zn::settings
