// test_platform_posix.cpp - the POSIX backend over the real system, and its
// own failure branches through its table of system functions: files that are
// not files, a write that the file takes only part of or refuses, and the
// kernel's refusals.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backend/scoped_calls.h"
#include "platform/platform.h"
#include "platform/posix/system_calls_posix.h"

namespace zn::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedCalls;

// A folder of the test's own.
class PosixBackend : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zn-backend-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string PathOf(const char* name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// Every kind of entry that is not a regular file, made at `path`; false when
// this system cannot make it. A socket stays bound while `*keep` is open.
bool MakeEntry(const std::string& kind, const std::string& path, int* keep) {
  if (kind == "fifo") return mkfifo(path.c_str(), 0644) == 0;
  if (kind == "folder") return mkdir(path.c_str(), 0755) == 0;
  if (kind == "dev-null" || kind == "dev-zero") {
    fs::create_symlink(kind == "dev-null" ? "/dev/null" : "/dev/zero", path);
    return true;
  }
  if (kind == "socket") {
    *keep = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    return bind(*keep, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  return false;
}

// No open of the library's waits on one of them, or opens it: a FIFO without
// a writer, a device that reads without end or swallows every line.
TEST_F(PosixBackend, OnlyARegularFileOpens) {
  for (const char* kind : {"fifo", "folder", "dev-null", "dev-zero", "socket"}) {
    SCOPED_TRACE(kind);
    const std::string path = PathOf(kind);
    int keep = -1;
    ASSERT_TRUE(MakeEntry(kind, path, &keep));
    const FileHandle reading = OpenForReading(path.c_str());
    const FileHandle writing = OpenForWriting(path.c_str(), OpenMode::kOpenAlways);
    EXPECT_EQ(reading, kInvalidFile);
    EXPECT_EQ(writing, kInvalidFile);
    if (reading != kInvalidFile) CloseFile(reading);
    if (writing != kInvalidFile) CloseFile(writing);
    if (keep >= 0) close(keep);
  }
}

// The flag that kept the open from waiting is off again: a read or a write
// of the file is a plain one.
TEST_F(PosixBackend, ARegularFileIsOpenedBlockingAsEver) {
  const std::string path = PathOf("file.txt");
  const FileHandle writing = OpenForWriting(path.c_str(), OpenMode::kCreateAlways);
  ASSERT_NE(writing, kInvalidFile);
  EXPECT_EQ(fcntl(static_cast<int>(writing), F_GETFL) & O_NONBLOCK, 0);
  const FileHandle reading = OpenForReading(path.c_str());
  ASSERT_NE(reading, kInvalidFile);
  EXPECT_EQ(fcntl(static_cast<int>(reading), F_GETFL) & O_NONBLOCK, 0);
  CloseFile(reading);
  CloseFile(writing);
}

// What was opened is closed again when the look at it fails.
int g_closed = 0;
TEST_F(PosixBackend, AFileWhoseKindCannotBeToldIsClosedAndRefused) {
  const std::string path = PathOf("file.txt");
  fclose(fopen(path.c_str(), "w"));
  struct Step {
    const char* name;
    void (*fail)(SystemCalls& calls);
  };
  const Step steps[] = {
      {"fstat",
       [](SystemCalls& c) { c.fstat = [](int, struct stat*) { return errno = EIO, -1; }; }},
      {"F_GETFL", [](SystemCalls& c) { c.getFlags = [](int) { return errno = EBADF, -1; }; }},
      {"F_SETFL", [](SystemCalls& c) { c.setFlags = [](int, int) { return errno = EINVAL, -1; }; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    step.fail(g_systemCalls);
    calls->close = [](int fd) { return ++g_closed, ::close(fd); };
    g_closed = 0;
    EXPECT_EQ(OpenForReading(path.c_str()), kInvalidFile);
    EXPECT_EQ(g_closed, 1);
  }
}

// A file that another writer holds, or that cannot be emptied, is let go.
TEST_F(PosixBackend, AWriteOpenThatCannotLockOrEmptyIsClosedAndRefused) {
  const std::string path = PathOf("log.txt");
  {
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    calls->flock = [](int, int) { return errno = EWOULDBLOCK, -1; };
    calls->close = [](int fd) { return ++g_closed, ::close(fd); };
    g_closed = 0;
    EXPECT_EQ(OpenForWriting(path.c_str(), OpenMode::kOpenAlways), kInvalidFile);
    EXPECT_EQ(g_closed, 1);
  }
  {
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    calls->ftruncate = [](int, off_t) { return errno = EPERM, -1; };
    EXPECT_EQ(OpenForWriting(path.c_str(), OpenMode::kCreateAlways), kInvalidFile);
    const FileHandle kept = OpenForWriting(path.c_str(), OpenMode::kOpenAlways);
    EXPECT_NE(kept, kInvalidFile);  // kOpenAlways empties nothing
    if (kept != kInvalidFile) CloseFile(kept);
  }
}

// How a scripted write answers: each call takes at most `g_takes` bytes
// (a signal or a size limit met midway), and after `g_room` bytes it fails
// with `g_error`, as a full disk (ENOSPC) or a file-size limit (EFBIG) does.
size_t g_takes = 0;
size_t g_room = 0;
int g_error = 0;
int g_interruptions = 0;
ssize_t ScriptedWrite(int fd, const void* data, size_t size) {
  if (g_interruptions > 0) return --g_interruptions, errno = EINTR, -1;
  if (g_room == 0) return errno = g_error, -1;
  if (size > g_takes) size = g_takes;
  if (size > g_room) size = g_room;
  g_room -= size;
  return ::write(fd, data, size);
}

struct WriteCase {
  const char* name;
  size_t takes;
  size_t room;
  int error;
  int interruptions;
  uint32_t taken;  // of 100 bytes
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class PosixWrite : public PosixBackend, public testing::WithParamInterface<WriteCase> {};

TEST_P(PosixWrite, FinishesAPartialWriteAndStopsAtARefusal) {
  const WriteCase& c = GetParam();
  const std::string path = PathOf("log.txt");
  const FileHandle file = OpenForWriting(path.c_str(), OpenMode::kCreateAlways);
  ASSERT_NE(file, kInvalidFile);
  ScopedCalls<SystemCalls> calls(g_systemCalls);
  calls->write = ScriptedWrite;
  g_takes = c.takes;
  g_room = c.room;
  g_error = c.error;
  g_interruptions = c.interruptions;
  const std::string line(100, 'x');
  EXPECT_EQ(WriteBytes(file, line.data(), 100), c.taken);
  CloseFile(file);
  uint64_t size = 0;
  const FileHandle again = OpenForReading(path.c_str());
  ASSERT_TRUE(FileSizeOf(again, &size));
  CloseFile(again);
  EXPECT_EQ(size, c.taken);
}

INSTANTIATE_TEST_SUITE_P(Table, PosixWrite,
                         testing::Values(WriteCase{"Whole", 100, 1000, ENOSPC, 0, 100},
                                         WriteCase{"SevenBytesAtATime", 7, 1000, ENOSPC, 0, 100},
                                         WriteCase{"Interrupted", 100, 1000, ENOSPC, 3, 100},
                                         WriteCase{"DiskFullAfterTen", 100, 10, ENOSPC, 0, 10},
                                         WriteCase{"SizeLimitAfterTen", 3, 10, EFBIG, 0, 10},
                                         WriteCase{"DiskFullAtOnce", 100, 0, ENOSPC, 0, 0}),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return info.param.name;
                         });

// A write that takes nothing and says no error is over too, not a loop.
TEST_F(PosixBackend, AWriteThatTakesNothingEndsTheWrite) {
  ScopedCalls<SystemCalls> calls(g_systemCalls);
  calls->write = [](int, const void*, size_t) -> ssize_t { return 0; };
  EXPECT_EQ(WriteBytes(1, "abc", 3), 0u);
}

// A name too long for the system opens nothing and makes nothing.
TEST_F(PosixBackend, ANameTooLongForTheSystemOpensAndMakesNothing) {
  const std::string path = PathOf(std::string(300, 'n').c_str());
  errno = 0;
  EXPECT_EQ(OpenForReading(path.c_str()), kInvalidFile);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(OpenForWriting(path.c_str(), OpenMode::kOpenAlways), kInvalidFile);
  EXPECT_FALSE(MakeFolder(path.c_str()));
  EXPECT_FALSE(PathExists(path.c_str()));
}

// A kernel that does not say its release: the version query refuses, and
// says nothing of a version.
TEST_F(PosixBackend, AVersionQueryThatTheKernelRefusesFails) {
  VersionRecord record{};
  record.recordSize = sizeof(record);
  record.majorVersion = 77;
  {
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    calls->uname = [](struct utsname*) { return errno = EFAULT, -1; };
    EXPECT_FALSE(QueryVersion(&record));
    EXPECT_EQ(record.majorVersion, 77u);
  }
  EXPECT_TRUE(QueryVersion(&record));
  uint32_t major = 0, minor = 0;
  EXPECT_EQ(QueryKernelVersion(&major, &minor), KernelVersionResult::kUnavailable);
}

// A version record of neither size that Windows takes is refused, as
// GetVersionExA refuses it.
TEST_F(PosixBackend, AVersionRecordOfAnotherSizeIsRefused) {
  VersionRecord record{};
  record.recordSize = 100;
  record.majorVersion = 77;
  EXPECT_FALSE(QueryVersion(&record));
  EXPECT_EQ(record.majorVersion, 77u);
  record.recordSize = kPlainVersionRecordSize;
  EXPECT_TRUE(QueryVersion(&record));
}

// Sets or unsets an environment variable for the test's lifetime.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The app-data folder: XDG_CONFIG_HOME when it is absolute, else ~/.config;
// none without a home; "too long" for a buffer it does not fit, which is
// then left empty.
TEST_F(PosixBackend, TheAppDataFolderIsXdgsOrTheHomesOrNone) {
  char buffer[64] = "untouched";
  {
    const ScopedVariable xdg("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(GetAppDataFolder(buffer, sizeof(buffer)), FolderResult::kOk);
    EXPECT_STREQ(buffer, "/xdg/config");
  }
  const ScopedVariable relative("XDG_CONFIG_HOME", "relative/config");
  {
    const ScopedVariable home("HOME", "/home/zn");
    EXPECT_EQ(GetAppDataFolder(buffer, sizeof(buffer)), FolderResult::kOk);
    EXPECT_STREQ(buffer, "/home/zn/.config");
    EXPECT_EQ(GetAppDataFolder(buffer, 10), FolderResult::kTooLong);
    EXPECT_STREQ(buffer, "");
  }
  {
    const ScopedVariable home("HOME", "");
    EXPECT_EQ(GetAppDataFolder(buffer, sizeof(buffer)), FolderResult::kUnavailable);
  }
  {
    const ScopedVariable home("HOME", nullptr);
    EXPECT_EQ(GetAppDataFolder(buffer, sizeof(buffer)), FolderResult::kUnavailable);
  }
}

// An environment value that is unset, empty or too long for the buffer is
// none, and the buffer is left as it was.
TEST_F(PosixBackend, AnEnvironmentValueIsWholeOrNone) {
  char buffer[8] = "old";
  {
    const ScopedVariable value("ZN_BACKEND_TEST", "1234567");
    EXPECT_TRUE(GetEnvironmentValue("ZN_BACKEND_TEST", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "1234567");
  }
  strcpy(buffer, "old");
  {
    const ScopedVariable value("ZN_BACKEND_TEST", "12345678");
    EXPECT_FALSE(GetEnvironmentValue("ZN_BACKEND_TEST", buffer, sizeof(buffer)));
  }
  {
    const ScopedVariable value("ZN_BACKEND_TEST", "");
    EXPECT_FALSE(GetEnvironmentValue("ZN_BACKEND_TEST", buffer, sizeof(buffer)));
  }
  {
    const ScopedVariable value("ZN_BACKEND_TEST", nullptr);
    EXPECT_FALSE(GetEnvironmentValue("ZN_BACKEND_TEST", buffer, sizeof(buffer)));
  }
  EXPECT_STREQ(buffer, "old");
}

// The size of a handle that names no open file cannot be had.
TEST_F(PosixBackend, TheSizeOfNoFileFails) {
  uint64_t size = 7;
  EXPECT_FALSE(FileSizeOf(kInvalidFile, &size));
  EXPECT_EQ(size, 7u);
}

// One-time work runs once: a later call finds it done and returns at once.
TEST_F(PosixBackend, OneTimeWorkRunsOnce) {
  static int runs = 0;
  OnceFlag flag{};
  runs = 0;
  const OnceWork work = [](void*) noexcept { ++runs; };
  CallOnce(&flag, work, nullptr);
  CallOnce(&flag, work, nullptr);
  EXPECT_EQ(runs, 1);
  ResetOnceFlag(&flag);
  CallOnce(&flag, work, nullptr);
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace zn::platform
