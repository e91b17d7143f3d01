// attach.cpp - the library's load work, in its fixed order.

#include "module/attach.h"

#include <stdio.h>

#include "platform/platform.h"
#include "settings/config.h"
#include "settings/settings_decode.h"
#include "settings/settings_read.h"

namespace zn::module {

namespace {

// A notice line, written whole with fputs: Wine 8's ucrtbase.dll writes
// nothing of printf's into a console that stdout was reopened on (the one
// gpu.console opens), though it writes fputs's.
void PrintNotice(const char* line) {
  fputs(line, stdout);
  fflush(stdout);
}

}  // namespace

void ApplySettings(const settings::SettingsMap& map) {
  const settings::DecodedSettings decoded = settings::DecodeSettings(map);
  ZnConfig config;
  settings::ConfigFromSettings(decoded, &config);
  settings::ReplaceConfig(config);

  if (decoded.console) platform::OpenConsoleWindow();
  if (decoded.gpuVersion != 0) {
    char line[48];
    snprintf(line, sizeof(line), "force gpu verison=%d!\r\n", decoded.gpuVersion);
    PrintNotice(line);
  }
  if (decoded.disableFenceSync && decoded.console) PrintNotice("disable_fence_sync!\r\n");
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
