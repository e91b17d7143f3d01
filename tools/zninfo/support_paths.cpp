// support_paths.cpp - where the library's files are, worked out by the
// library's own code, for the support commands.

#include <vector>

#include "frame/maker_folder.h"
#include "log/log_file.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "zninfo/support_commands.h"

namespace zn::zninfo {

SupportPaths LibraryPaths() {
  SupportPaths paths;
  char appData[frame::kPathBufferSize] = {};
  if (platform::GetAppDataFolder(appData, sizeof(appData)) == platform::FolderResult::kOk)
    paths.appDataFolder = appData;
  char maker[frame::kPathBufferSize];
  if (frame::GetMakerFolder(maker)) paths.makerFolder = maker;
  char settingsFile[frame::kPathBufferSize];
  if (settings::GetSettingsFilePath(settingsFile)) paths.settingsFile = settingsFile;
  char logFolder[frame::kPathBufferSize];
  if (frame::JoinPath(logFolder, maker, log::kLogFolderName)) paths.logFolder = logFolder;

  std::vector<char> index(32768);
  if (platform::GetEnvironmentValue(log::kIndexVariable, index.data(), index.size())) {
    const log::IndexCheck check = log::CheckInstanceIndex(index.data(), logFolder);
    if (check.refusal == log::IndexRefusal::kNone) {
      paths.index = index.data();
    } else {
      char why[256];
      log::DescribeIndexCheck(check, why, sizeof(why));
      paths.indexRefusal = why;
    }
  }
  return paths;
}

}  // namespace zn::zninfo
