// log_copy.cpp - a whole log file copied in blocks, up to the size it had.

#include "zninfo/logs/log_copy.h"

#include <stdint.h>

#include <vector>

#include "zninfo/host/files.h"
#include "zninfo/host/host.h"

namespace zn::zninfo {

bool CopyLogFile(const std::string& path, const std::function<void(const std::string&)>& write,
                 bool* exists, std::string* why) {
  FileError error;
  platform::ScopedFile file(OpenForReadingShared(path.c_str(), &error));
  *exists = file.IsValid() || platform::PathExists(path.c_str());
  if (!file.IsValid()) {
    *why = error.text;
    return false;
  }
  uint64_t left = 0;
  if (!platform::FileSizeOf(file.Get(), &left)) {
    *why = "its size cannot be read: " + LastSystemError();
    return false;
  }
  // Up to the size it had: a log that grows meanwhile is still copied to an end.
  std::vector<char> buffer(65536);
  while (left > 0) {
    const uint32_t want = static_cast<uint32_t>(left < buffer.size() ? left : buffer.size());
    uint32_t got = 0;
    if (!ReadSome(file.Get(), buffer.data(), want, &got, &error)) {
      *why = error.text[0] != '\0' ? error.text : "it cannot be read";
      return false;
    }
    if (got == 0) break;  // shortened meanwhile: what there is
    write(std::string(buffer.data(), got));
    left -= got;
  }
  return true;
}

}  // namespace zn::zninfo
