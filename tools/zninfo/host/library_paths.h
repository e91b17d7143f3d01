// library_paths.h - where the library's files are, worked out by the
// library's own code (paths/), for every zninfo command that names them.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_LIBRARY_PATHS_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_LIBRARY_PATHS_H

#include <string>

namespace zn::zninfo {

// Where the library's files are, as the library works them out.
struct SupportPaths {
  std::string makerFolder;
  std::string settingsFile;
  std::string logFolder;
  std::string index;  // the instance index the library uses; empty when unset or refused
};

// The paths of the library's files on this system.
SupportPaths LibraryPaths();

// The whole value of "zn_index" as zninfo was started with it (not the index
// of zninfo's own log), not cut to the library's buffer, so that its check
// sees all of it. False when the variable is unset or not valid UTF-16.
bool ReadInstanceIndex(std::string* value);

// The name of the log file for `index`, as the library names it:
// "gpu-7.txt" for "7", "gpu-.txt" for none.
std::string LogFileName(const std::string& index);

// "<folder><separator><that name>", as the library joins it; empty when the
// path does not fit the library's path buffer, where the library would
// never open it, or when there is no folder.
std::string LogFilePath(const std::string& folder, const std::string& index);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_LIBRARY_PATHS_H
