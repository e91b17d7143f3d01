// config.cpp - the configuration record and its two exports.

#include "settings/config.h"

#include <stddef.h>
#include <string.h>

namespace zn::settings {

namespace internal {
ZnConfig g_config;
}  // namespace internal

using internal::g_config;

void ClearConfig() { memset(&g_config, 0, sizeof(g_config)); }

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
    base::StoreRelaxed(target + i, word);
  }
}

}  // namespace zn::settings

const ZnConfig* znGetConfig() { return &zn::settings::internal::g_config; }

void znSetConfig(const ZnConfig* pConfig) {
  if (pConfig == nullptr) return;
  zn::settings::ReplaceConfig(*pConfig);
}
