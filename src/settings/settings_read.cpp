// settings_read.cpp - reading the settings file at load.

#include "settings/settings_read.h"

#include <stdint.h>

#include <memory>

#include "paths/maker_folder.h"
#include "platform/platform.h"

namespace zn::settings {

SettingsMap ReadSettingsFile() {
  SettingsMap map;
  char path[paths::kPathBufferSize];
  if (!paths::GetSettingsFilePath(path)) return map;

  // Closed on every way out, the exception of a failed allocation included:
  // a file left open would keep editors from saving it while the host runs.
  const platform::ScopedFile file(platform::OpenForReading(path));
  if (!file.IsValid()) return map;

  uint64_t size = 0;
  if (platform::FileSizeOf(file.Get(), &size) && size <= kMaxSettingsFileSize) {
    // One byte more than the file, zero-filled: the text always ends in NUL.
    std::unique_ptr<char[]> text(new char[size + 1]());
    if (platform::ReadBytes(file.Get(), text.get(), static_cast<uint32_t>(size)))
      ParseSettings(text.get(), &map);
  }
  return map;
}

}  // namespace zn::settings
