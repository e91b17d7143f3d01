// soak_line.h - the lines of the log soak, shared by the probe that writes
// them and the test that checks them.
//
// Every line is fully determined by its writer thread and sequence number,
// so the test can tell a whole line from a piece, a mixed line or a copy.

#ifndef ZNUTILS_TESTS_SOAK_LINE_H
#define ZNUTILS_TESTS_SOAK_LINE_H

#include <stdint.h>

#include <string>

namespace zn::soak {

inline bool IsForced(uint32_t sequence) { return sequence % 4 == 0; }

// Mostly short messages, now and then one longer than the log keeps.
inline size_t FillerLength(uint32_t thread, uint32_t sequence) {
  uint32_t h = thread * 2654435761u ^ (sequence + 0x9e3779b9u) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return h % 97 == 0 ? 8000 + h % 1500 : h % 300;
}

inline std::string Message(uint32_t thread, uint32_t sequence) {
  std::string message = "T" + std::to_string(thread) + "-" + std::to_string(sequence) +
                        (IsForced(sequence) ? "-F:" : "-U:");
  message.append(FillerLength(thread, sequence), static_cast<char>('a' + sequence % 26));
  return message;
}

inline constexpr char kTag[] = "soak";

// The line as the log writes it: cut at 8189 characters, then CR LF.
inline std::string Line(uint32_t thread, uint32_t sequence) {
  std::string message = Message(thread, sequence);
  if (message.size() > 8190) message.resize(8190);
  std::string line = std::string(kTag) + "  " + message;
  if (line.size() > 8189) line.resize(8189);
  return line + "\r\n";
}

}  // namespace zn::soak

#endif  // ZNUTILS_TESTS_SOAK_LINE_H
