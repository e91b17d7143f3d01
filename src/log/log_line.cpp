// log_line.cpp - the text of one log line, built without the platform.

#include "log/log_line.h"

#include <stdio.h>
#include <string.h>

namespace zn::log {
namespace {

constexpr char kTagSeparator[] = "  ";

// Copies as much of `text` as fits before `limit`; answers the new end.
size_t Append(char* line, size_t length, size_t limit, const char* text) {
  const size_t count = strnlen(text, limit - length);
  memcpy(line + length, text, count);
  return length + count;
}

}  // namespace

void FormatLogMessage(char (&message)[kMessageBufferSize], const char* format, va_list args) {
  message[0] = '\0';
  const int length = vsnprintf(message, kMessageFormatSize, format, args);
  // Some C runtimes leave a cut result unterminated and answer -1; the last
  // byte the formatter may use is then made the terminator.
  if (length < 0 || static_cast<size_t>(length) >= kMessageFormatSize)
    message[kMessageFormatSize - 1] = '\0';
}

// The same text as "%s  %s" cut at 8189 characters, without a format parse:
// this runs on every line that passes the trace-level gate.
size_t ComposeLine(char (&line)[kLineBufferSize], const char* tag, const char* message) {
  size_t length = Append(line, 0, kMaxComposedLength, tag);
  length = Append(line, length, kMaxComposedLength, kTagSeparator);
  length = Append(line, length, kMaxComposedLength, message);

  // At least two characters here: the separator, or a tag that filled the
  // whole line.
  if (line[length - 1] == '\n' && line[length - 2] != '\r') {
    line[length - 1] = '\r';
    line[length++] = '\n';
  } else {
    line[length++] = '\r';
    line[length++] = '\n';
  }
  line[length] = '\0';
  return length;
}

}  // namespace zn::log
