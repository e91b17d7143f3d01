// settings_read.h - reading the settings file at load.

#ifndef ZNUTILS_SETTINGS_SETTINGS_READ_H
#define ZNUTILS_SETTINGS_SETTINGS_READ_H

#include "settings/settings_file.h"

namespace zn::settings {

// Reads the settings file from the maker folder. Empty when the file is
// missing, unreadable, larger than kMaxSettingsFileSize, or its path would
// not fit its buffer.
SettingsMap ReadSettingsFile();

}  // namespace zn::settings

#endif  // ZNUTILS_SETTINGS_SETTINGS_READ_H
