// attach.cpp - the library's load work, in its fixed order.

#include "frame/attach.h"

#include "platform/platform.h"
#include "settings/config.h"
#include "settings/settings_file.h"

namespace zn::frame {

void AttachProcess(void* module) {
  platform::DisableThreadNotifications(module);
  settings::ClearConfig();
  try {
    // The map lives only for the load work.
    const settings::SettingsMap map = settings::ReadSettingsFile();
    settings::ApplySettings(map);
  } catch (...) {
    // Out of memory while reading a debug file: the library loads all the
    // same, with the settings of no file at all. Nothing may escape into
    // the loader.
    settings::ClearConfig();
  }
}

}  // namespace zn::frame
