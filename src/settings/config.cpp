// config.cpp - the configuration record and the start-up settings.

#include "settings/config.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace zn::settings {

namespace internal {
ZnConfig g_config;
}  // namespace internal

namespace {

using internal::g_config;

int32_t TraceLevelFrom(const SettingsMap& map) {
  // The highest level named wins; the others are not looked at.
  if (map.count(kKeyTraceAll) != 0) return TRACE_ALL;
  if (map.count(kKeyPrintCall) != 0) return TRACE_PRINT_CALL;
  if (map.count(kKeyTraceError) != 0) return TRACE_ERROR;
  if (map.count(kKeyInfo) != 0) return TRACE_INFO;
  return TRACE_NONE;
}

}  // namespace

void ClearConfig() { memset(&g_config, 0, sizeof(g_config)); }

void ApplySettings(const SettingsMap& map) {
  g_config.traceLevel = TraceLevelFrom(map);
  g_config.fps = map.count(kKeyFps) != 0 ? 1 : 0;

  g_config.console = map.count(kKeyConsole) != 0 ? 1 : 0;
  if (g_config.console != 0) platform::OpenConsole();

  const auto version = map.find(kKeyVersion);
  if (version != map.end()) {
    // As atol reads it, but without atol's undefined overflow.
    const long forced = strtol(version->second.c_str(), nullptr, 10);
    if (forced == 1 || forced == 2) {
      g_config.gpuVersion = static_cast<int32_t>(forced);
      printf("force gpu verison=%d!\r\n", g_config.gpuVersion);
      fflush(stdout);
    }
  }

  g_config.disableFenceSync = map.count(kKeyDisableFenceSync) != 0 ? 1 : 0;
  if (g_config.disableFenceSync != 0 && g_config.console != 0) {
    printf("disable_fence_sync!\r\n");
    fflush(stdout);
  }
}

const ZnConfig& CurrentConfig() { return g_config; }

// Any thread may replace the record while others log, so it is copied in
// whole 32-bit words with atomic stores; the log writer reads its two fields
// with atomic loads of the same words (config.h).
void ReplaceConfig(const ZnConfig& config) {
  static_assert(sizeof(ZnConfig) % sizeof(uint32_t) == 0 && alignof(ZnConfig) >= sizeof(uint32_t),
                "ZnConfig is copied in 32-bit words");
  uint32_t* target = reinterpret_cast<uint32_t*>(&g_config);
  for (size_t i = 0; i < sizeof(ZnConfig) / sizeof(uint32_t); ++i) {
    uint32_t word;
    memcpy(&word, reinterpret_cast<const unsigned char*>(&config) + i * sizeof(word), sizeof(word));
    __atomic_store_n(target + i, word, __ATOMIC_RELAXED);
  }
}

}  // namespace zn::settings

const ZnConfig* znGetConfig() { return &zn::settings::internal::g_config; }

void znSetConfig(const ZnConfig* pConfig) {
  if (pConfig == nullptr) return;
  zn::settings::ReplaceConfig(*pConfig);
}
