// log_line.h - the text of one log line, built without the platform.
//
// A log line is "<tag>  <message>" ending in CR LF, at most 8191 bytes. Both
// steps here work in buffers that the caller owns (its own stack), touch no
// shared state and never allocate, so LogWrite stays cheap and any thread may
// compose while another writes.

#ifndef ZNUTILS_LOG_LOG_LINE_H
#define ZNUTILS_LOG_LOG_LINE_H

#include <stdarg.h>
#include <stddef.h>

namespace zn::log {

inline constexpr size_t kMessageBufferSize = 8192;
// The formatter is told one byte less than the buffer holds, so a message
// never has more than 8190 characters.
inline constexpr size_t kMessageFormatSize = 8191;
inline constexpr size_t kLineBufferSize = 8192;
// Room left in the line buffer for a line end of two and the NUL.
inline constexpr size_t kMaxComposedLength = 8189;

// Formats `format` with `args` into `message`, cut at 8190 characters and
// always NUL-terminated: vsnprintf's bytes, though text with %d, %i, %u, %s
// and %% alone is formatted without it.
void FormatLogMessage(char (&message)[kMessageBufferSize], const char* format, va_list args);

// Writes "<tag>  <message>", cut at 8189 characters, and its line end into
// `line`, NUL-terminated; answers the line's length without the NUL (at most
// 8191). Only the last two characters decide the line end: a final LF that
// has no CR before it becomes CR LF, anything else gets CR LF appended.
size_t ComposeLine(char (&line)[kLineBufferSize], const char* tag, const char* message);

}  // namespace zn::log

#endif  // ZNUTILS_LOG_LOG_LINE_H
