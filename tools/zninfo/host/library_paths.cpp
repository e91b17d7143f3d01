// library_paths.cpp - where the library's files are, worked out by the
// library's own code.

#include <vector>

#include "frame/maker_folder.h"
#include "log/log_file.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library_paths.h"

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

  std::string index;
  char file[frame::kPathBufferSize];
  if (ReadInstanceIndex(&index) &&
      log::CheckInstanceIndex(index.c_str(), logFolder).refusal == log::IndexRefusal::kNone &&
      frame::JoinPath(file, logFolder, ("gpu-" + index + ".txt").c_str()))
    paths.index = index;
  return paths;
}

bool ReadInstanceIndex(std::string* value) {
  // As zninfo was started: its own process logs under an index of its own.
  return CallersInstanceIndex(value) == IndexValue::kSet;
}

}  // namespace zn::zninfo
