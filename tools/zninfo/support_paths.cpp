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
  char maker[frame::kPathBufferSize];
  if (!frame::GetMakerFolder(maker)) maker[0] = '\0';
  paths.makerFolder = maker;
  char settingsFile[frame::kPathBufferSize];
  if (settings::GetSettingsFilePath(settingsFile)) paths.settingsFile = settingsFile;
  char logFolder[frame::kPathBufferSize];
  if (!frame::JoinPath(logFolder, maker, log::kLogFolderName)) logFolder[0] = '\0';
  paths.logFolder = logFolder;

  // Larger than the library's buffer, so that the check sees the whole value.
  std::vector<char> index(32768);
  char file[frame::kPathBufferSize];
  if (platform::GetEnvironmentValue(log::kIndexVariable, index.data(), index.size()) &&
      log::CheckInstanceIndex(index.data(), logFolder).refusal == log::IndexRefusal::kNone &&
      frame::JoinPath(file, logFolder, ("gpu-" + std::string(index.data()) + ".txt").c_str()))
    paths.index = index.data();
  return paths;
}

}  // namespace zn::zninfo
