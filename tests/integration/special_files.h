// special_files.h - names that are not files, made for the tests of who reads them.
//
// A test puts one at the settings file's or the log file's name and checks
// that each reader returns within its bound and takes it for no file. On
// Linux every kind is made; under Wine only a folder, since a Windows
// program cannot make a FIFO, a socket or a link to a Unix device.

#ifndef ZNUTILS_TESTS_INTEGRATION_SPECIAL_FILES_H
#define ZNUTILS_TESTS_INTEGRATION_SPECIAL_FILES_H

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace zn::test {

// Long enough for a start under the sanitizers on a busy machine, short
// next to a reader that waits for ever.
inline constexpr int kReaderBound = 20000;

enum class SpecialKind { kFifo, kSocket, kLinkToDevZero, kLinkToDevTty, kFolder, kGrowingFile };

struct SpecialCase {
  const char* name;
  SpecialKind kind;
  const char* words;  // what zninfo calls it, "" where it reads a file
};

inline void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

// The kinds this system can make.
inline std::vector<SpecialCase> SpecialCases() {
#if defined(_WIN32)
  return {{"Folder", SpecialKind::kFolder, "it is a folder, not a file"}};
#else
  return {{"Fifo", SpecialKind::kFifo, "it is a FIFO, not a file"},
          {"Socket", SpecialKind::kSocket, "it is a socket, not a file"},
          {"LinkToDevZero", SpecialKind::kLinkToDevZero, "it is a character device, not a file"},
          {"LinkToDevTty", SpecialKind::kLinkToDevTty, "it is a character device, not a file"},
          {"Folder", SpecialKind::kFolder, "it is a folder, not a file"},
          {"GrowingFile", SpecialKind::kGrowingFile, ""}};
#endif
}

// One such entry at `path`, and what keeps it what it is (a listening socket,
// the thread that makes the file grow) until it goes.
class SpecialEntry {
 public:
  SpecialEntry(SpecialKind kind, const std::filesystem::path& path) : path_(path) {
    std::filesystem::create_directories(path.parent_path());
    switch (kind) {
      case SpecialKind::kFolder:
        std::filesystem::create_directories(path);
        break;
#if !defined(_WIN32)
      case SpecialKind::kFifo:
        made_ = mkfifo(path.c_str(), 0644) == 0;
        // Held open for reading, without waiting for a writer, so that
        // whatever a writer put into it can be read back.
        fifo_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        break;
      case SpecialKind::kSocket: {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        made_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                listen(socket_, 1) == 0;
        break;
      }
      case SpecialKind::kLinkToDevZero:
        std::filesystem::create_symlink("/dev/zero", path);
        break;
      case SpecialKind::kLinkToDevTty:
        std::filesystem::create_symlink("/dev/tty", path);
        break;
      case SpecialKind::kGrowingFile:
        std::ofstream(path, std::ios::binary) << "gpu.console=1\n";
        grower_ = std::thread([this] {
          std::ofstream file(path_, std::ios::binary | std::ios::app);
          const std::string block(4096, '#');
          // 4 MB a second, up to 64 MiB: past the settings file's limit
          // within a moment, and growing while every reader reads it.
          for (int i = 0; i < 16384 && !stop_; ++i) {
            file << block << '\n' << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        });
        break;
#endif
      default:
        break;
    }
  }
  ~SpecialEntry() {
    stop_ = true;
    if (grower_.joinable()) grower_.join();
#if !defined(_WIN32)
    if (fifo_ >= 0) close(fifo_);
    if (socket_ >= 0) close(socket_);
#endif
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  SpecialEntry(const SpecialEntry&) = delete;
  SpecialEntry& operator=(const SpecialEntry&) = delete;

  // Whether the entry could be made here.
  bool made() const { return made_; }

  // What writers put into the FIFO so far ("" for the other kinds).
  std::string WrittenToFifo() const {
    std::string bytes;
#if !defined(_WIN32)
    char chunk[4096];
    ssize_t count;
    while (fifo_ >= 0 && (count = read(fifo_, chunk, sizeof(chunk))) > 0)
      bytes.append(chunk, count);
#endif
    return bytes;
  }

 private:
  std::filesystem::path path_;
  bool made_ = true;
  int fifo_ = -1;
  int socket_ = -1;
  std::atomic<bool> stop_{false};
  std::thread grower_;
};

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_INTEGRATION_SPECIAL_FILES_H
