// log_write.cpp - LogWrite, the layer's one log call.
//
// The gate and all formatting run on the caller's thread in its own stack
// buffers; only the echo and the one write of the finished line run under
// the sink's lock, so lines never mix and reach console and file in the same
// order.

#include <stdarg.h>
#include <stdio.h>

#include "base/compiler.h"
#include "log/log_file.h"
#include "log/log_line.h"
#include "settings/config.h"
#include "znutils.h"

namespace zn::log {
namespace {

// The file takes the line end that an earlier cut line owes before it takes
// the next line; while it refuses even that, the lines are lost, as they
// are on a file that cannot be opened.
void WriteToFile(LogSink& sink, const char* line, uint32_t length) {
  static constexpr char kLineEnd[] = "\r\n";
  if (sink.owedLineEnd != 0) {
    const uint32_t owed = sink.owedLineEnd;
    sink.owedLineEnd = owed - platform::WriteBytes(sink.file, kLineEnd + 2 - owed, owed);
    if (sink.owedLineEnd != 0) return;
  }
  const uint32_t taken = platform::WriteBytes(sink.file, line, length);
  if (taken == 0 || taken == length) return;
  // Every line ends in CR LF: a cut inside it owes its rest, one before it
  // the whole of it.
  sink.owedLineEnd = length - taken < 2 ? length - taken : 2;
}

// The configuration is read again here, under the lock: znSetConfig may have
// changed it since the gate, and echo and file must agree with each other.
void WriteLine(LogSink& sink, bool force, const char* tag, const char* message) {
  if (sink.file == platform::kInvalidFile) return;

  char line[kLineBufferSize];
  const size_t length = ComposeLine(line, tag, message);

  platform::EnterLock(&sink.lock);
  const bool console = settings::ConsoleFlag();
  if (console) {
    // Written as bytes, never as a format: messages may hold '%'.
    fwrite(line, 1, length, stdout);
    fflush(stdout);
  }
  if (force || (!console && settings::TraceLevel() >= 1))
    WriteToFile(sink, line, static_cast<uint32_t>(length));
  platform::LeaveLock(&sink.lock);
}

// Kept out of LogWrite so that the gate's path has no 16 KiB frame to set up
// and take down: with the log off a call must cost little more than a call.
ZN_NOINLINE void FormatAndWrite(bool force, const char* tag, const char* format, va_list args) {
  if (format == nullptr) return;
  char message[kMessageBufferSize];
  FormatLogMessage(message, format, args);

  LogSink* sink = GetLogSink();
  if (sink == nullptr) return;
  WriteLine(*sink, force, tag != nullptr ? tag : "", message);
}

}  // namespace
}  // namespace zn::log

void LogWrite(bool bForce, const char* lpszTag, const char* lpszFormat, ...) {
  if (!bForce && zn::settings::TraceLevel() < 1) return;
  va_list args;
  va_start(args, lpszFormat);
  zn::log::FormatAndWrite(bForce, lpszTag, lpszFormat, args);
  va_end(args);
}
