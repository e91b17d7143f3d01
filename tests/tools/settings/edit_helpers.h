// edit_helpers.h - how the settings edit tests read and set a file.

#ifndef ZNUTILS_TESTS_TOOLS_SETTINGS_EDIT_HELPERS_H
#define ZNUTILS_TESTS_TOOLS_SETTINGS_EDIT_HELPERS_H

#include <string>

#include "settings/settings_file.h"
#include "zninfo/settings/settings_edit.h"

namespace zn::zninfo {

// What the library itself reads from `bytes`: an edit is right when this is.
inline settings::SettingsMap ReadAsLibrary(const std::string& bytes) {
  settings::SettingsMap map;
  settings::ParseSettings(bytes.c_str(), &map);
  return map;
}

// "zninfo set" as on a system whose lines end in LF.
inline Edit Set(const std::string& bytes, const std::string& key, const std::string& value = "",
                bool force = false) {
  return SetSetting(bytes, key, value, force, "\n");
}

}  // namespace zn::zninfo

#endif  // ZNUTILS_TESTS_TOOLS_SETTINGS_EDIT_HELPERS_H
