// test_files_posix.cpp - zninfo's file calls on Linux over the real system,
// and their own failure branches through their table of system functions:
// the new file's permissions under the umask, an old file that cannot be
// looked at, a full disk, links that cannot be read, names too long, and
// files that are not files.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "backend/scoped_calls.h"
#include "zninfo/host/file_calls_posix.h"
#include "zninfo/host/files.h"

namespace zn::zninfo {
namespace {

namespace fs = std::filesystem;
using test::ScopedCalls;

class PosixFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zn-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  // The permissions TakeOverAccess gives a new file made at `name` with no
  // old file to take them from.
  mode_t ModeOfANewFile(const std::string& name) {
    FileError error;
    const FileHandle file = CreateNewFile(PathOf(name).c_str(), &error);
    EXPECT_NE(file, platform::kInvalidFile) << error.text;
    EXPECT_TRUE(TakeOverAccess(file, PathOf(name).c_str(), nullptr, &error)) << error.text;
    struct stat info;
    fstat(static_cast<int>(file), &info);
    platform::CloseFile(file);
    return info.st_mode & 07777;
  }

  fs::path folder_;
};

// A new settings file is as readable as any file the user makes: the umask
// decides, not a mode of zninfo's own.
TEST_F(PosixFiles, ANewFileTakesThePermissionsTheUmaskGives) {
  const mode_t before = umask(077);
  EXPECT_EQ(ModeOfANewFile("private.txt"), 0600u);
  umask(027);
  EXPECT_EQ(ModeOfANewFile("group.txt"), 0640u);
  umask(before);
}

// Without /proc the umask cannot be read without changing it: the usual one.
TEST_F(PosixFiles, AUmaskThatCannotBeReadCountsAsTheUsualOne) {
  const mode_t before = umask(077);
  {
    ScopedCalls<FileCalls> calls(g_fileCalls);
    calls->fopen = [](const char*, const char*) -> FILE* { return errno = ENOENT, nullptr; };
    EXPECT_EQ(ModeOfANewFile("usual.txt"), 0644u);
  }
  umask(before);
}

// An old file that is gone gives nothing to take over; one that cannot be
// looked at (a folder without search permission) is a failure, never a
// reason to make the new file readable by all.
TEST_F(PosixFiles, AnOldFileThatCannotBeLookedAtFailsTheTakeOver) {
  const std::string path = PathOf("new.txt");
  FileError error;
  const FileHandle file = CreateNewFile(path.c_str(), &error);
  ASSERT_NE(file, platform::kInvalidFile);
  EXPECT_TRUE(TakeOverAccess(file, path.c_str(), PathOf("gone.txt").c_str(), &error));
  {
    ScopedCalls<FileCalls> calls(g_fileCalls);
    calls->stat = [](const char*, struct stat*) { return errno = EACCES, -1; };
    error = FileError();
    EXPECT_FALSE(TakeOverAccess(file, path.c_str(), PathOf("hidden.txt").c_str(), &error));
    EXPECT_EQ(error.code, static_cast<uint32_t>(EACCES));
    EXPECT_STREQ(error.text, strerror(EACCES));
  }
  platform::CloseFile(file);
}

int g_writeError = 0;
struct WriteCase {
  const char* name;
  int error;  // what the write answers after its first 10 bytes; 0: it takes nothing
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class PosixWriteAll : public PosixFiles, public testing::WithParamInterface<WriteCase> {};

// A full disk and a file-size limit fail the write with their own code; a
// write that takes nothing is a full disk.
TEST_P(PosixWriteAll, ARefusedWriteFailsWithTheSystemsReason) {
  const std::string path = PathOf("new.txt");
  FileError error;
  const FileHandle file = CreateNewFile(path.c_str(), &error);
  ASSERT_NE(file, platform::kInvalidFile);
  ScopedCalls<FileCalls> calls(g_fileCalls);
  g_writeError = GetParam().error;
  calls->write = [](int fd, const void* data, size_t size) -> ssize_t {
    struct stat info;
    fstat(fd, &info);
    if (info.st_size >= 10) return g_writeError == 0 ? 0 : (errno = g_writeError, -1);
    return ::write(fd, data, size < 3 ? size : 3);  // short, and finished by the loop
  };
  EXPECT_FALSE(WriteAll(file, std::string(100, 'x').data(), 100, &error));
  const int expected = GetParam().error == 0 ? ENOSPC : GetParam().error;
  EXPECT_EQ(error.code, static_cast<uint32_t>(expected));
  EXPECT_STREQ(error.text, strerror(expected));
  platform::CloseFile(file);
  EXPECT_EQ(fs::file_size(path), 12u);
}

INSTANTIATE_TEST_SUITE_P(Table, PosixWriteAll,
                         testing::Values(WriteCase{"DiskFull", ENOSPC},
                                         WriteCase{"FileSizeLimit", EFBIG},
                                         WriteCase{"TakesNothing", 0}),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.name);
                         });

// A link that cannot be read is not followed, and says why.
TEST_F(PosixFiles, ALinkThatCannotBeReadIsNotFollowed) {
  const std::string link = PathOf("debug.txt");
  fs::create_symlink("elsewhere.txt", link);
  char target[4096];
  FileError error;
  ASSERT_TRUE(FollowLinks(link.c_str(), target, sizeof(target), &error));
  EXPECT_EQ(std::string(target), PathOf("elsewhere.txt"));
  ScopedCalls<FileCalls> calls(g_fileCalls);
  calls->readlink = [](const char*, char*, size_t) -> ssize_t { return errno = EIO, -1; };
  EXPECT_FALSE(FollowLinks(link.c_str(), target, sizeof(target), &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(EIO));
}

// A name that a link leads to, or the name itself, that does not fit the
// caller's room is refused as too long, not cut.
TEST_F(PosixFiles, ANameThatDoesNotFitIsTooLong) {
  const std::string link = PathOf("debug.txt");
  fs::create_symlink(std::string(200, 'l'), link);
  char target[64];
  FileError error;
  EXPECT_FALSE(FollowLinks(link.c_str(), target, sizeof(target), &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ENAMETOOLONG));
  EXPECT_FALSE(FollowLinks(PathOf("plain.txt").c_str(), target, 8, &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ENAMETOOLONG));
  error = FileError();
  EXPECT_EQ(OpenForReadingShared(PathOf(std::string(300, 'n')).c_str(), &error),
            platform::kInvalidFile);
  EXPECT_EQ(error.code, static_cast<uint32_t>(ENAMETOOLONG));
}

// zninfo's readers open as the library does: never waiting, only a file,
// and the reason names what is there.
TEST_F(PosixFiles, OnlyARegularFileIsReadAndTheReasonNamesTheKind) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string device = PathOf("zero");
  fs::create_symlink("/dev/zero", device);
  // A terminal that this process cannot open (it has none) is named all the same.
  const std::string terminal = PathOf("tty");
  fs::create_symlink("/dev/tty", terminal);
  fs::create_directory(PathOf("folder"));
  const struct {
    std::string path;
    const char* text;
  } cases[] = {{fifo, "it is a FIFO, not a file"},
               {device, "it is a character device, not a file"},
               {terminal, "it is a character device, not a file"},
               {PathOf("folder"), "it is a folder, not a file"}};
  for (const auto& c : cases) {
    FileError error;
    EXPECT_EQ(OpenForReadingShared(c.path.c_str(), &error), platform::kInvalidFile) << c.path;
    EXPECT_STREQ(error.text, c.text);
  }
  const std::string file = PathOf("file.txt");
  fclose(fopen(file.c_str(), "w"));
  FileError error;
  const FileHandle opened = OpenForReadingShared(file.c_str(), &error);
  ASSERT_NE(opened, platform::kInvalidFile);
  EXPECT_EQ(fcntl(static_cast<int>(opened), F_GETFL) & O_NONBLOCK, 0);
  platform::CloseFile(opened);
  ScopedCalls<FileCalls> calls(g_fileCalls);
  calls->fstat = [](int, struct stat*) { return errno = EIO, -1; };
  EXPECT_EQ(OpenForReadingShared(file.c_str(), &error), platform::kInvalidFile);
  EXPECT_EQ(error.code, static_cast<uint32_t>(EIO));
}

}  // namespace
}  // namespace zn::zninfo
