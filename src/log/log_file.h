// log_file.h - the process's one log sink: a lock and the log file.
//
// The sink is made by the first LogWrite call that passes the trace-level
// gate and then lives, open or silent, until the process ends. The file is
// "<maker folder>\gpu_bug\gpu-<zn_index>.txt" (paths/), held with read
// sharing only so that a second process with the same index cannot write
// into it; lines are appended to what an earlier process left, unless that
// exceeds 1 MiB.

#ifndef ZNUTILS_LOG_LOG_FILE_H
#define ZNUTILS_LOG_LOG_FILE_H

#include <stddef.h>
#include <stdint.h>

#include "paths/log_file_name.h"
#include "platform/platform.h"

namespace zn::log {

inline constexpr uint64_t kSizeLimit = paths::kLogFileSizeLimit;

struct LogSink {
  platform::Lock lock;        // serialises the echo and the write of a line
  platform::FileHandle file;  // kInvalidFile: the log is silent for good
  // How many bytes of a line end ("\r\n", from its end) the file still owes
  // after it refused the rest of a line: the next bytes it takes are those,
  // so that a cut line never runs into the next one.
  uint32_t owedLineEnd;
};

// The process's sink, made on the first call. Null only when the sink could
// not be allocated, which silences the log as a failed open does. Safe when
// many threads make their first call at once: one makes the sink, the others
// wait until it is complete.
LogSink* GetLogSink();

// Unit tests only: closes the file and frees the sink, so that the next call
// makes a new one.
void ResetForTesting();

}  // namespace zn::log

#endif  // ZNUTILS_LOG_LOG_FILE_H
