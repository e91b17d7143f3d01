// log_file_name.cpp - the log file's name for an instance index, and the
// check of the index.

#include "paths/log_file_name.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

namespace zn::paths {
namespace {

constexpr char kFileNameFormat[] = "gpu-%s.txt";
constexpr char kCharactersBarredFromNames[] = "\\/:*?\"<>|";

IndexCheck CheckCharacters(const char* index) {
  IndexCheck check;
  for (size_t offset = 0; index[offset] != '\0'; ++offset) {
    const unsigned char c = static_cast<unsigned char>(index[offset]);
    if (c < 0x20 || c == 0x7f)
      check.refusal = IndexRefusal::kControlCharacter;
    else if (strchr(kCharactersBarredFromNames, c) != nullptr)
      check.refusal = IndexRefusal::kBarredCharacter;
    else
      continue;
    check.character = c;
    check.offset = offset;
    return check;
  }
  return check;
}

}  // namespace

bool LogFileName(char (&buffer)[kPathBufferSize], const char* index) {
  const int length = snprintf(buffer, sizeof(buffer), kFileNameFormat, index);
  // not covered: snprintf of one text fails only past INT_MAX bytes
  if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
    memset(buffer, 0, sizeof(buffer));
    return false;
  }
  return true;
}

bool LogFilePath(char (&buffer)[kPathBufferSize], const char* folder, const char* index) {
  char name[kPathBufferSize] = {};
  if (LogFileName(name, index) && JoinPath(buffer, folder, name)) return true;
  memset(buffer, 0, sizeof(buffer));
  return false;
}

bool ChooseLogFilePath(char (&buffer)[kPathBufferSize], const char* folder, const char* index) {
  return LogFilePath(buffer, folder, index) || LogFilePath(buffer, folder, "");
}

IndexCheck CheckInstanceIndex(const char* index, const char* folder) {
  IndexCheck check = CheckCharacters(index);
  if (check.refusal != IndexRefusal::kNone) return check;

  // Counted as the system counts them, since the open is what would fail:
  // a name the file system cannot hold, or a path longer than the system
  // opens without a long-path prefix, would silence the log altogether.
  // "gpu-" and ".txt" are ASCII, which every count takes as one unit each.
  const size_t nameLength = sizeof(kFileNameFormat) - 1 - 2 + platform::NativeLength(index);
  if (nameLength > platform::kMaxNameLength) {
    check.refusal = IndexRefusal::kNameTooLong;
    return check;
  }
  const size_t pathLimit = platform::MaxPathLength();
  if (folder != nullptr && pathLimit != 0 &&
      platform::NativeLength(folder) + 1 + nameLength > pathLimit)
    check.refusal = IndexRefusal::kPathTooLong;
  return check;
}

void DescribeIndexCheck(const IndexCheck& check, char* buffer, size_t size) {
  if (size == 0) return;
  // not covered: the switch's implicit default
  switch (check.refusal) {
    case IndexRefusal::kNone:
      buffer[0] = '\0';
      break;
    case IndexRefusal::kControlCharacter:
      snprintf(buffer, size, "holds the control character 0x%02X at offset %zu", check.character,
               check.offset);
      break;
    case IndexRefusal::kBarredCharacter:
      snprintf(buffer, size, "holds '%c' at offset %zu, which a file name may not", check.character,
               check.offset);
      break;
    case IndexRefusal::kNameTooLong:
      snprintf(buffer, size, "makes the log file's name longer than a file name may be");
      break;
    case IndexRefusal::kPathTooLong:
      snprintf(buffer, size, "makes the log file's path longer than the system takes");
      break;
  }
}

bool IsUsableInstanceIndex(const char* index) {
  return CheckCharacters(index).refusal == IndexRefusal::kNone;
}

}  // namespace zn::paths
