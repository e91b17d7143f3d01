// attach.cpp - the library's load work, in its fixed order.

#include "frame/attach.h"

#include "platform/platform.h"
#include "settings/config.h"
#include "settings/settings_file.h"

namespace zn::frame {

void AttachProcess(void* module) {
  platform::DisableThreadNotifications(module);
  settings::ClearConfig();
  {
    // The map lives only for the load work.
    const settings::SettingsMap map = settings::ReadSettingsFile();
    settings::ApplySettings(map);
  }
}

}  // namespace zn::frame
