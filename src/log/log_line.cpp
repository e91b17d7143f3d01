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

// The decimal text of `value`, with `negative` for its sign, at `out`;
// answers the new end, or nullptr where it would pass `end`.
char* AppendDecimal(char* out, const char* end, bool negative, unsigned long long value) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (static_cast<size_t>(end - out) < count + (negative ? 1 : 0)) return nullptr;
  if (negative) *out++ = '-';
  while (count != 0) *out++ = digits[--count];
  return out;
}

// The formats of nearly every line: text, %d, %i, %u, %s and %%, without
// flags, width, precision or length. These are written here, at a fraction
// of the C runtime's formatter's cost, with the bytes it writes for them.
// Any other format, a null %s and a message that would be cut answer false
// at once, and the caller formats from the start with vsnprintf, so that
// every other case is the C runtime's exactly.
//
// (clang-tidy 14's analyser takes `args`, which the caller's va_copy
// initialised, for an uninitialised va_list once it has analysed another
// file in the same run; it does not alone.)
// NOLINTBEGIN(clang-analyzer-valist.Uninitialized)
bool FormatSimple(char (&message)[kMessageBufferSize], const char* format, va_list args) {
  char* out = message;
  const char* const end = message + kMessageFormatSize - 1;
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      if (out == end) return false;
      *out++ = *at;
      continue;
    }
    switch (*++at) {
      case '%':
        if (out == end) return false;
        *out++ = '%';
        break;
      case 'd':
      case 'i': {
        const int value = va_arg(args, int);
        // Negated in unsigned arithmetic, which INT_MIN survives.
        const unsigned long long magnitude =
            value < 0 ? 0ull - static_cast<unsigned long long>(static_cast<long long>(value))
                      : static_cast<unsigned long long>(value);
        out = AppendDecimal(out, end, value < 0, magnitude);
        if (out == nullptr) return false;
        break;
      }
      case 'u':
        out = AppendDecimal(out, end, false, va_arg(args, unsigned int));
        if (out == nullptr) return false;
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) return false;
        const size_t length = strnlen(text, static_cast<size_t>(end - out) + 1);
        if (length > static_cast<size_t>(end - out)) return false;
        memcpy(out, text, length);
        out += length;
        break;
      }
      default:
        return false;
    }
  }
  *out = '\0';
  return true;
}
// NOLINTEND(clang-analyzer-valist.Uninitialized)

}  // namespace

void FormatLogMessage(char (&message)[kMessageBufferSize], const char* format, va_list args) {
  va_list simpleArgs;
  va_copy(simpleArgs, args);
  const bool simple = FormatSimple(message, format, simpleArgs);
  va_end(simpleArgs);
  if (simple) return;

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
