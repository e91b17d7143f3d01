// maker_folder.cpp - the maker folder and the library's paths below it.

#include "paths/maker_folder.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

namespace zn::paths {

bool JoinPath(char (&buffer)[kPathBufferSize], const char* folder, const char* name) {
  const int length =
      snprintf(buffer, sizeof(buffer), "%s%c%s", folder, platform::kPathSeparator, name);
  // not covered: snprintf of two texts and a character fails only past INT_MAX bytes
  if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
    memset(buffer, 0, sizeof(buffer));
    return false;
  }
  return true;
}

bool GetMakerFolder(char (&buffer)[kPathBufferSize]) {
  char appData[kPathBufferSize] = {};
  // not covered: the switch's implicit default
  switch (platform::GetAppDataFolder(appData, sizeof(appData))) {
    case platform::FolderResult::kOk:
      break;
    case platform::FolderResult::kUnavailable:
      // As the system's own lookup leaves it: below the current drive's root.
      appData[0] = '\0';
      break;
    case platform::FolderResult::kTooLong:
      // Never fall back to another place for a folder that merely did not fit.
      memset(buffer, 0, sizeof(buffer));
      return false;
  }
  appData[sizeof(appData) - 1] = '\0';
  return JoinPath(buffer, appData, kMakerFolderName);
}

bool GetSettingsFilePath(char (&buffer)[kPathBufferSize]) {
  char folder[kPathBufferSize] = {};
  memset(buffer, 0, sizeof(buffer));
  return GetMakerFolder(folder) && JoinPath(buffer, folder, kSettingsFileName);
}

bool GetLogFolder(char (&buffer)[kPathBufferSize]) {
  char maker[kPathBufferSize] = {};
  return GetMakerFolder(maker) && JoinPath(buffer, maker, kLogFolderName);
}

}  // namespace zn::paths
