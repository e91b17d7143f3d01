// maker_folder.cpp - paths below the maker folder.

#include "frame/maker_folder.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

namespace zn::frame {

bool JoinPath(char (&buffer)[kPathBufferSize], const char* folder, const char* name) {
  const int length =
      snprintf(buffer, sizeof(buffer), "%s%c%s", folder, platform::kPathSeparator, name);
  if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
    memset(buffer, 0, sizeof(buffer));
    return false;
  }
  return true;
}

bool GetMakerFolder(char (&buffer)[kPathBufferSize]) {
  char appData[kPathBufferSize] = {};
  if (!platform::GetAppDataFolder(appData, sizeof(appData))) appData[0] = '\0';
  appData[sizeof(appData) - 1] = '\0';
  return JoinPath(buffer, appData, kMakerFolderName);
}

}  // namespace zn::frame
