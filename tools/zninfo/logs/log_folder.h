// log_folder.h - the log folder as support people look at it: which log files
// there are, which a process holds, and whether the library's first line can
// reach its file.
//
// Whether a process holds a log file is asked of the system without opening
// it for writing (ProbeLogFile).

#ifndef ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FOLDER_H
#define ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FOLDER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "zninfo/host/host.h"

namespace zn::zninfo {

struct LogFileInfo {
  std::string name;   // "gpu-7.txt"
  std::string index;  // "7"; empty for "gpu-.txt"
  std::string path;
  uint64_t size = 0;
  bool timeKnown = false;
  int64_t lastWrite = 0;  // seconds since 1970-01-01 UTC
  LogFileAccess access = LogFileAccess::kCannotOpen;
  std::string accessWhy;            // kCannotOpen: the system's reason
  bool emptiedAtNextStart = false;  // above 1 MiB: the next process to open it empties it
  bool nameNotUtf16 = false;        // `name` has U+FFFD for a lone surrogate; no `path`
};

// Whether the library's first log line can reach the log file: the maker
// folder must exist (the library never makes it), the log folder must exist
// or be makeable in it, and the file must exist and be writable or be
// makeable in the log folder. Asked without making anything.
struct LogPlace {
  bool writable = true;
  std::string problem;  // what cannot be made or written, when not writable
  std::string why;      // the system's reason; empty when there is none to give
};
LogPlace CheckLogPlace(const std::string& makerFolder, const std::string& logFolder,
                       const std::string& file);

// The index in a log file's name: "7" for "gpu-7.txt". False for other names.
bool LogFileIndex(const std::string& name, std::string* index);

// Every gpu-*.txt in `folder` (UTF-8), by name. False, with the system's
// reason, when the folder cannot be listed.
bool ListLogFiles(const std::string& folder, std::vector<LogFileInfo>* files, std::string* why);

// "2026-12-22 18:43:14 UTC".
std::string UtcText(int64_t secondsSince1970);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FOLDER_H
