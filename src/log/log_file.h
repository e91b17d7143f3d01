// log_file.h - the process's one log sink: a lock and the log file.
//
// The sink is made by the first LogWrite call that passes the trace-level
// gate and then lives, open or silent, until the process ends. The file is
// "<maker folder>\gpu_bug\gpu-<zn_index>.txt", held with read sharing only so
// that a second process with the same index cannot write into it; lines are
// appended to what an earlier process left, unless that exceeds 1 MiB.

#ifndef ZNUTILS_LOG_LOG_FILE_H
#define ZNUTILS_LOG_LOG_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

namespace zn::log {

inline constexpr const char kLogFolderName[] = "gpu_bug";
inline constexpr const char kIndexVariable[] = "zn_index";
inline constexpr uint64_t kSizeLimit = 1048576;

struct LogSink {
  platform::Lock lock;        // serialises the echo and the write of a line
  platform::FileHandle file;  // kInvalidFile: the log is silent for good
};

// The process's sink, made on the first call. Null only when the sink could
// not be allocated, which silences the log as a failed open does. Safe when
// many threads make their first call at once: one makes the sink, the others
// wait until it is complete.
LogSink* GetLogSink();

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

// Unit tests only: closes the file and frees the sink, so that the next call
// makes a new one.
void ResetForTesting();

}  // namespace zn::log

#endif  // ZNUTILS_LOG_LOG_FILE_H
