// test_files_posix.cpp - zninfo's file calls on Linux over the real system,
// and their own failure branches through their table of system functions:
// the new file's permissions under the umask, an old file that cannot be
// looked at, a full disk, a failing disk, interrupted calls, links that
// cannot be read, names too long, files that are not files, and a file
// system without hard links.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// A block device, found among the system's devices; empty when there is none.
std::string SomeBlockDevice() {
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator("/dev", failed))
    if (entry.is_block_file(failed)) return entry.path().string();
  return {};
}

// A file that the system will not open says the system's reason, in its own
// words even for a code it has no name for; what is no file is named as
// what it is, a block device too; and the caller may ask without wanting
// the reason.
TEST_F(PosixFiles, AFileThatCannotBeOpenedSaysTheSystemsReason) {
  const std::string file = PathOf("debug.txt");
  std::ofstream(file) << "gpu.info\n";
  ScopedCalls<FileCalls> calls(g_fileCalls);
  static int g_openError;
  calls->open = [](const char*, int, mode_t) { return errno = g_openError, -1; };
  const struct {
    int code;
    std::string text;
  } cases[] = {{EACCES, strerror(EACCES)}, {4000, "Unknown error 4000"}};
  for (const auto& c : cases) {
    g_openError = c.code;
    FileError error;
    EXPECT_EQ(OpenForReadingShared(file.c_str(), &error), platform::kInvalidFile);
    EXPECT_EQ(error.code, static_cast<uint32_t>(c.code));
    EXPECT_EQ(error.text, c.text);
    EXPECT_FALSE(error.notAFile);
  }
  calls->open = calls.real().open;
  EXPECT_EQ(OpenForReadingShared(folder_.c_str(), nullptr), platform::kInvalidFile);
  EXPECT_EQ(OpenForReadingShared(PathOf("none.txt").c_str(), nullptr), platform::kInvalidFile);

  const std::string device = SomeBlockDevice();
  if (device.empty()) GTEST_SKIP() << "no block device in /dev";
  FileError error;
  EXPECT_EQ(OpenForReadingShared(device.c_str(), &error), platform::kInvalidFile) << device;
  EXPECT_STREQ(error.text, "it is a block device, not a file") << device;
  EXPECT_TRUE(error.notAFile);
}

// An interrupted read or write goes on where it was; a failing disk fails
// the read, and a flush that the disk refuses fails too, each with the
// system's reason.
TEST_F(PosixFiles, InterruptedCallsGoOnAndAFailingDiskSaysSo) {
  const std::string path = PathOf("new.txt");
  FileError error;
  const FileHandle file = CreateNewFile(path.c_str(), &error);
  ASSERT_NE(file, platform::kInvalidFile);
  ScopedCalls<FileCalls> calls(g_fileCalls);
  static int g_interruptions;
  g_interruptions = 2;
  calls->write = [](int fd, const void* data, size_t size) -> ssize_t {
    if (g_interruptions > 0) return --g_interruptions, errno = EINTR, -1;
    return ::write(fd, data, size);
  };
  EXPECT_TRUE(WriteAll(file, "gpu.info\n", 9, &error)) << error.text;
  calls->fsync = [](int) { return errno = EIO, -1; };
  EXPECT_FALSE(FlushToDisk(file, &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(EIO));
  EXPECT_STREQ(error.text, strerror(EIO));
  calls->fsync = calls.real().fsync;
  EXPECT_TRUE(FlushToDisk(file, &error)) << error.text;
  platform::CloseFile(file);
  EXPECT_EQ(fs::file_size(path), 9u);

  const FileHandle reading = OpenForReadingShared(path.c_str(), &error);
  ASSERT_NE(reading, platform::kInvalidFile);
  g_interruptions = 1;
  calls->read = [](int fd, void* buffer, size_t size) -> ssize_t {
    if (g_interruptions > 0) return --g_interruptions, errno = EINTR, -1;
    return ::read(fd, buffer, size);
  };
  char buffer[16];
  uint32_t count = 0;
  ASSERT_TRUE(ReadSome(reading, buffer, sizeof(buffer), &count, &error)) << error.text;
  EXPECT_EQ(std::string(buffer, count), "gpu.info\n");
  calls->read = [](int, void*, size_t) -> ssize_t { return errno = EIO, -1; };
  count = 77;
  EXPECT_FALSE(ReadSome(reading, buffer, sizeof(buffer), &count, &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(EIO));
  EXPECT_STREQ(error.text, strerror(EIO));
  EXPECT_EQ(count, 77u);
  platform::CloseFile(reading);
}

// Two opens of one file are one file; a file the system cannot look at has
// no identity, rather than a made-up one.
TEST_F(PosixFiles, AFileIsKnownByItsIdentityOrNotAtAll) {
  const std::string path = PathOf("gpu-.txt");
  std::ofstream(path) << "render  a line\n";
  FileError error;
  const FileHandle first = OpenForReadingShared(path.c_str(), &error);
  const FileHandle second = OpenForReadingShared(path.c_str(), &error);
  ASSERT_NE(first, platform::kInvalidFile);
  ASSERT_NE(second, platform::kInvalidFile);
  FileIdentity one, two;
  EXPECT_TRUE(GetFileIdentity(first, &one));
  EXPECT_TRUE(GetFileIdentity(second, &two));
  EXPECT_EQ(one, two);
  {
    ScopedCalls<FileCalls> calls(g_fileCalls);
    calls->fstat = [](int, struct stat*) { return errno = EIO, -1; };
    EXPECT_FALSE(GetFileIdentity(first, &two));
  }
  platform::CloseFile(first);
  platform::CloseFile(second);
}

// What is not there cannot be written, is not read-only, and cannot be
// made again; each says so.
TEST_F(PosixFiles, WhatIsNotThereOrIsThereAlreadySaysSo) {
  FileError error;
  EXPECT_FALSE(MayWrite(PathOf("gone/gpu_bug").c_str(), &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ENOENT));
  EXPECT_STREQ(error.text, strerror(ENOENT));
  EXPECT_FALSE(IsReadOnly(PathOf("gone.txt").c_str()));
  EXPECT_TRUE(CreateFolder(PathOf("gpu_bug").c_str(), &error)) << error.text;
  error = FileError();
  EXPECT_FALSE(CreateFolder(PathOf("gpu_bug").c_str(), &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(EEXIST));
  EXPECT_STREQ(error.text, strerror(EEXIST));
  EXPECT_TRUE(fs::is_directory(PathOf("gpu_bug")));
}

int g_linkError = 0;

// A move that must not replace claims the name only when it is free: by a
// hard link, or where the file system has none (EPERM, ENOTSUP: FAT, some
// network shares) by a rename after a look. A name that is taken, or a file
// that is gone, fails with the system's reason and changes neither file.
TEST_F(PosixFiles, AMoveThatMustNotReplaceLeavesATakenNameAlone) {
  const std::string from = PathOf("debug.txt.new"), to = PathOf("debug.txt");
  const auto write = [](const std::string& path, const char* text) { std::ofstream(path) << text; };
  const auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const int linkError : {0, EPERM, ENOTSUP}) {
    SCOPED_TRACE(linkError);
    ScopedCalls<FileCalls> calls(g_fileCalls);
    g_linkError = linkError;
    if (linkError != 0)
      calls->link = [](const char*, const char*) { return errno = g_linkError, -1; };
    write(from, "gpu.info\n");
    write(to, "gpu.version = 2\n");
    FileError error;
    EXPECT_FALSE(MoveFileOver(from.c_str(), to.c_str(), false, false, &error));
    EXPECT_EQ(error.code, static_cast<uint32_t>(EEXIST));
    EXPECT_STREQ(error.text, strerror(EEXIST));
    EXPECT_EQ(read(from), "gpu.info\n");
    EXPECT_EQ(read(to), "gpu.version = 2\n");

    fs::remove(to);
    EXPECT_TRUE(MoveFileOver(from.c_str(), to.c_str(), false, false, &error)) << error.text;
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read(to), "gpu.info\n");

    error = FileError();
    EXPECT_FALSE(MoveFileOver(from.c_str(), PathOf("other.txt").c_str(), false, false, &error));
    EXPECT_EQ(error.code, static_cast<uint32_t>(ENOENT));
    EXPECT_FALSE(fs::exists(PathOf("other.txt")));
    fs::remove(to);
  }
  // Any other refusal of the link is the move's.
  ScopedCalls<FileCalls> calls(g_fileCalls);
  calls->link = [](const char*, const char*) { return errno = EROFS, -1; };
  write(from, "gpu.info\n");
  FileError error;
  EXPECT_FALSE(MoveFileOver(from.c_str(), to.c_str(), false, false, &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(EROFS));
  EXPECT_FALSE(fs::exists(to));
  EXPECT_EQ(read(from), "gpu.info\n");
}

// Links are followed as the kernel follows them: an absolute one from the
// root, a relative one beside the link even when the link is named without
// a folder, and one whose size the system does not give (those of /proc).
TEST_F(PosixFiles, LinksAreFollowedAsTheKernelFollowsThem) {
  fs::create_directory(PathOf("real"));
  fs::create_symlink(PathOf("real/debug.txt"), PathOf("absolute"));
  fs::create_symlink("absolute", PathOf("relative"));
  char target[4096];
  FileError error;
  ASSERT_TRUE(FollowLinks(PathOf("relative").c_str(), target, sizeof(target), &error));
  EXPECT_EQ(std::string(target), PathOf("real/debug.txt"));

  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  const bool followed = FollowLinks("relative", target, sizeof(target), &error);
  fs::current_path(before);
  ASSERT_TRUE(followed) << error.text;
  EXPECT_EQ(std::string(target), PathOf("real/debug.txt"));

  struct stat info;
  ASSERT_EQ(lstat("/proc/self/cwd", &info), 0);
  EXPECT_EQ(info.st_size, 0);
  ASSERT_TRUE(FollowLinks("/proc/self/cwd", target, sizeof(target), &error)) << error.text;
  EXPECT_EQ(fs::path(target), fs::current_path());
}

// The new file takes the old one's owner and group as well as its mode (as
// root; anyone else owns only files of their own), and a new file that
// cannot be looked at fails the take-over.
TEST_F(PosixFiles, TheNewFileTakesTheOldOnesOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
  const std::string old = PathOf("debug.txt"), path = PathOf("debug.txt.new");
  std::ofstream(old) << "gpu.info\n";
  ASSERT_EQ(chmod(old.c_str(), 0640), 0);
  const struct {
    uid_t owner;
    gid_t group;
  } cases[] = {{4321, getegid()}, {geteuid(), 4322}, {4323, 4324}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    ASSERT_EQ(chown(old.c_str(), c.owner, c.group), 0);
    FileError error;
    const FileHandle file = CreateNewFile(path.c_str(), &error);
    ASSERT_NE(file, platform::kInvalidFile) << error.text;
    EXPECT_TRUE(TakeOverAccess(file, path.c_str(), old.c_str(), &error)) << error.text;
    struct stat info;
    ASSERT_EQ(fstat(static_cast<int>(file), &info), 0);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, c.group);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    platform::CloseFile(file);
    fs::remove(path);
  }
  FileError error;
  const FileHandle file = CreateNewFile(path.c_str(), &error);
  ASSERT_NE(file, platform::kInvalidFile) << error.text;
  {
    ScopedCalls<FileCalls> calls(g_fileCalls);
    calls->fstat = [](int, struct stat*) { return errno = EIO, -1; };
    EXPECT_FALSE(TakeOverAccess(file, path.c_str(), old.c_str(), &error));
    EXPECT_EQ(error.code, static_cast<uint32_t>(EIO));
  }
  // Anyone but root may not give a file to another owner, and a file system
  // may refuse permissions (some network shares): the take-over fails with
  // the system's reason, never a file left with permissions of its own.
  struct Refusal {
    const char* name;
    void (*refuse)(FileCalls*);
    const char* oldFile;
  };
  const Refusal refusals[] = {
      {"owner",
       [](FileCalls* c) { c->fchown = [](int, uid_t, gid_t) { return errno = EPERM, -1; }; },
       old.c_str()},
      {"mode", [](FileCalls* c) { c->fchmod = [](int, mode_t) { return errno = EPERM, -1; }; },
       old.c_str()},
      {"mode of a new file",
       [](FileCalls* c) { c->fchmod = [](int, mode_t) { return errno = EPERM, -1; }; }, nullptr},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    ScopedCalls<FileCalls> calls(g_fileCalls);
    r.refuse(&g_fileCalls);
    error = FileError();
    EXPECT_FALSE(TakeOverAccess(file, path.c_str(), r.oldFile, &error));
    EXPECT_EQ(error.code, static_cast<uint32_t>(EPERM));
    EXPECT_STREQ(error.text, strerror(EPERM));
  }
  struct stat info;
  ASSERT_EQ(fstat(static_cast<int>(file), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);  // only its owner's until the take-over
  platform::CloseFile(file);
}

}  // namespace
}  // namespace zn::zninfo
