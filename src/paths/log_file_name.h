// log_file_name.h - the log file's name for an instance index, and the
// check of the index.
//
// The log file is "<log folder>\gpu-<zn_index>.txt". The index comes from
// the environment, so it is checked before it goes into a name. The library
// and zninfo both name log files and check indexes here, so that zninfo
// always names the file that the library writes.

#ifndef ZNUTILS_PATHS_LOG_FILE_NAME_H
#define ZNUTILS_PATHS_LOG_FILE_NAME_H

#include <stddef.h>
#include <stdint.h>

#include "paths/maker_folder.h"

namespace zn::paths {

inline constexpr const char kIndexVariable[] = "zn_index";

// A log file larger than this when a process opens it is emptied first;
// smaller ones get the new lines appended.
inline constexpr uint64_t kLogFileSizeLimit = 1048576;

// A log file's name is the prefix, the index and the suffix.
inline constexpr const char kLogFileNamePrefix[] = "gpu-";
inline constexpr const char kLogFileNameSuffix[] = ".txt";

// Writes "gpu-<index>.txt" into `buffer`; false (buffer emptied) when it
// would not fit.
bool LogFileName(char (&buffer)[kPathBufferSize], const char* index);

// Writes "<folder><separator>gpu-<index>.txt" into `buffer`; false (buffer
// emptied) when it would not fit.
bool LogFilePath(char (&buffer)[kPathBufferSize], const char* folder, const char* index);

// The file that the library logs to for `index` in `folder`: an index that
// makes the path too long for its buffer counts as unset, rather than being
// cut into some other name, and the log goes to "gpu-.txt". False (buffer
// emptied) when not even that fits.
bool ChooseLogFilePath(char (&buffer)[kPathBufferSize], const char* folder, const char* index);

// Why an instance index may not go into the log file's name. It comes from
// the environment, so anything that could make the name leave the log folder
// or name a device or stream disqualifies it, and so does a name the file
// system would not take; the log then uses "gpu-.txt".
enum class IndexRefusal {
  kNone,
  kControlCharacter,  // a character below 0x20, or 0x7F
  kBarredCharacter,   // one of \ / : * ? " < > |
  kNameTooLong,       // "gpu-<index>.txt" is longer than a file name may be
  kPathTooLong,       // the log file's whole path is longer than the system takes
};

struct IndexCheck {
  IndexRefusal refusal = IndexRefusal::kNone;
  unsigned char character = 0;  // kControlCharacter, kBarredCharacter: the character
  size_t offset = 0;            // and its offset in the index
};

// Checks `index` as the instance index of a log file in `folder` (the log
// folder). The one check that both the library and zninfo use. Lengths are
// counted as the system counts paths (platform::NativeLength): the name
// "gpu-<index>.txt" may have at most 255 units, and where the system limits
// whole paths, "<folder>\gpu-<index>.txt" may not exceed that limit (259
// UTF-16 units on Windows). A null `folder` checks the name alone.
IndexCheck CheckInstanceIndex(const char* index, const char* folder);

// Completes "the instance index ..." for a refusal: "holds ':', which a file
// name may not". Always NUL-terminated; empty for kNone.
void DescribeIndexCheck(const IndexCheck& check, char* buffer, size_t size);

// The characters alone (no folder known, no length checked).
bool IsUsableInstanceIndex(const char* index);

}  // namespace zn::paths

#endif  // ZNUTILS_PATHS_LOG_FILE_NAME_H
