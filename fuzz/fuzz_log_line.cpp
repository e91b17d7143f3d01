// fuzz_log_line.cpp - the log line composer over arbitrary tags and messages.
//
// The input is split at its first NUL into a tag and a message (either may be
// empty, both may be far longer than a line). The composed line must stay in
// its buffer, be at most 8191 bytes, hold exactly the tag, two blanks and the
// start of the message, and end in LF with the line-end rule applied to the
// composed text's last two characters. The instance-index check is fed the
// same bytes: an index it accepts can only make a plain file name.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "log/log_file.h"
#include "log/log_line.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

void CheckLine(const std::string& tag, const std::string& message) {
  char line[zn::log::kLineBufferSize];
  memset(line, 0x5A, sizeof(line));
  const size_t length = zn::log::ComposeLine(line, tag.c_str(), message.c_str());

  Check(length >= 4 && length <= 8191, "line length");
  Check(line[length] == '\0' && strlen(line) == length, "NUL terminator");
  Check(line[length - 1] == '\n' && line[length - 2] == '\r', "ends in CR LF");

  std::string composed = tag + "  " + message;
  if (composed.size() > zn::log::kMaxComposedLength) composed.resize(zn::log::kMaxComposedLength);
  const size_t n = composed.size();
  const bool lfWithoutCr =
      n >= 1 && composed[n - 1] == '\n' && !(n >= 2 && composed[n - 2] == '\r');
  const std::string expected = lfWithoutCr ? composed.substr(0, n - 1) + "\r\n" : composed + "\r\n";
  Check(std::string(line, length) == expected, "line bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string tag = input.substr(0, split);
  std::string message = split == std::string::npos ? std::string() : input.substr(split + 1);
  message = message.substr(0, message.find('\0'));

  CheckLine(tag, message);
  // Long messages, as a caller's formatting would produce them.
  if (!message.empty() && message.size() < 64) {
    std::string repeated;
    while (repeated.size() < 8300) repeated += message;
    CheckLine(tag, repeated);
  }

  if (zn::paths::IsUsableInstanceIndex(tag.c_str())) {
    for (unsigned char c : tag)
      Check(c >= 0x20 && c != 0x7f && strchr("\\/:*?\"<>|", c) == nullptr, "index let through");
  }
  return 0;
}
