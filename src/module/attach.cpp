// attach.cpp - the library's load work, in its fixed order.

#include "module/attach.h"

#include <stdio.h>

#include "platform/platform.h"
#include "settings/config.h"
#include "settings/settings_decode.h"
#include "settings/settings_read.h"

namespace zn::module {

void ApplySettings(const settings::SettingsMap& map) {
  const settings::DecodedSettings decoded = settings::DecodeSettings(map);
  ZnConfig config;
  settings::ConfigFromSettings(decoded, &config);
  settings::ReplaceConfig(config);

  if (decoded.console) platform::OpenConsoleWindow();
  if (decoded.gpuVersion != 0) {
    printf("force gpu verison=%d!\r\n", decoded.gpuVersion);
    fflush(stdout);
  }
  if (decoded.disableFenceSync && decoded.console) {
    printf("disable_fence_sync!\r\n");
    fflush(stdout);
  }
}

void AttachProcess(void* module) {
  platform::DisableThreadNotifications(module);
  settings::ClearConfig();
  try {
    // The map lives only for the load work.
    const settings::SettingsMap map = settings::ReadSettingsFile();
    ApplySettings(map);
  } catch (...) {
    // Out of memory while reading a debug file: the library loads all the
    // same, with the settings of no file at all. Nothing may escape into
    // the loader.
    settings::ClearConfig();
  }
}

}  // namespace zn::module
