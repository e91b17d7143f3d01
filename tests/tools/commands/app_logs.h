// app_logs.h - log files as the command tests prepare them: written as the
// application's lines make them, held open as the library holds its own.

#ifndef ZNUTILS_TESTS_TOOLS_COMMANDS_APP_LOGS_H
#define ZNUTILS_TESTS_TOOLS_COMMANDS_APP_LOGS_H

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

namespace zn::test {

// A log that each line of the application made, `size` bytes long.
inline std::string ApplicationLog(size_t size, const std::string& tag) {
  std::string log;
  for (size_t line = 0; log.size() < size; ++line)
    log += tag + "  frame " + std::to_string(line) + " drawn\r\n";
  log.resize(size);
  return log;
}

// Holds a file open as the library holds its log: for writing, others may
// only read (an exclusive flock on Linux).
class HeldAsTheLibraryHoldsIt {
 public:
  explicit HeldAsTheLibraryHoldsIt(const std::filesystem::path& path) {
#ifdef _WIN32
    handle_ = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
  }
  ~HeldAsTheLibraryHoldsIt() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  HeldAsTheLibraryHoldsIt(const HeldAsTheLibraryHoldsIt&) = delete;
  HeldAsTheLibraryHoldsIt& operator=(const HeldAsTheLibraryHoldsIt&) = delete;
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_TOOLS_COMMANDS_APP_LOGS_H
