// library_paths.cpp - where the library's files are, worked out by the
// library's own code (paths/).

#include <vector>

#include "paths/log_file_name.h"
#include "paths/maker_folder.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library_paths.h"

namespace zn::zninfo {

SupportPaths LibraryPaths() {
  SupportPaths found;
  char maker[paths::kPathBufferSize];
  if (!paths::GetMakerFolder(maker)) maker[0] = '\0';
  found.makerFolder = maker;
  char settingsFile[paths::kPathBufferSize];
  if (paths::GetSettingsFilePath(settingsFile)) found.settingsFile = settingsFile;
  // No maker folder (its path does not fit the library's), no log folder:
  // never "/gpu_bug" at the root, which the library would not use either.
  char logFolder[paths::kPathBufferSize];
  if (maker[0] == '\0' || !paths::JoinPath(logFolder, maker, paths::kLogFolderName))
    logFolder[0] = '\0';
  found.logFolder = logFolder;

  std::string index;
  char file[paths::kPathBufferSize];
  if (ReadInstanceIndex(&index) &&
      paths::CheckInstanceIndex(index.c_str(), logFolder).refusal == paths::IndexRefusal::kNone &&
      paths::LogFilePath(file, logFolder, index.c_str()))
    found.index = index;
  return found;
}

std::string LogFileName(const std::string& index) {
  char name[paths::kPathBufferSize];
  return paths::LogFileName(name, index.c_str()) ? std::string(name) : std::string();
}

std::string LogFilePath(const std::string& folder, const std::string& index) {
  char file[paths::kPathBufferSize];
  return !folder.empty() && paths::LogFilePath(file, folder.c_str(), index.c_str())
             ? std::string(file)
             : std::string();
}

bool ReadInstanceIndex(std::string* value) {
  // As zninfo was started: its own process logs under an index of its own.
  return CallersInstanceIndex(value) == IndexValue::kSet;
}

}  // namespace zn::zninfo
