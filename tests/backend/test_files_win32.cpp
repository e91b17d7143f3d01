// test_files_win32.cpp - zninfo's file calls on Windows (Wine), and their own
// failure branches through their table of system functions: a move that an
// open file refuses is busy, a read-only file at the move, its attribute
// given back after a failed move, names that cannot be resolved, an old file
// whose security cannot be read, a full disk, and what is not a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backend/scoped_calls.h"
#include "zninfo/host/files_win32.h"

namespace zn::zninfo {
namespace {

namespace fs = std::filesystem;
using test::ScopedCalls;

// The system's own answer: the Microsoft STL's temp_directory_path needs a
// runtime export that Wine's msvcp140 lacks.
fs::path TempFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, folder);
  return fs::path(folder);
}

class Win32Files : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempFolder() / ("zn-files-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    for (const auto& entry : fs::directory_iterator(folder_))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string PathOf(const char* name) const { return (folder_ / name).u8string(); }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const char* name) const {
    std::ifstream file(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  DWORD Attributes(const char* name) const { return GetFileAttributesW((folder_ / name).c_str()); }

  fs::path folder_;
};

DWORD g_moveError = 0;
BOOL WINAPI RefusedMove(LPCWSTR, LPCWSTR, DWORD) {
  SetLastError(g_moveError);
  return FALSE;
}

// Windows refuses a move over a file that another process has open (the
// library, for the moment it reads its settings) with a sharing violation;
// Wine answers "access denied" instead, so only the swapped move shows it.
TEST_F(Win32Files, AMoveRefusedByASharingViolationIsBusy) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "to a new name");
    Write("new.txt", "new");
    if (existing) Write("debug.txt", "old");
    ScopedCalls<FileCalls> calls(g_fileCalls);
    calls->moveFileEx = RefusedMove;
    for (const DWORD code : {DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_LOCK_VIOLATION}}) {
      g_moveError = code;
      FileError error;
      EXPECT_FALSE(MoveFileOver(PathOf("new.txt").c_str(), PathOf("debug.txt").c_str(), true, false,
                                &error));
      EXPECT_EQ(error.code, code);
      EXPECT_TRUE(error.busy);
    }
    g_moveError = ERROR_WRITE_PROTECT;
    FileError error;
    EXPECT_FALSE(
        MoveFileOver(PathOf("new.txt").c_str(), PathOf("debug.txt").c_str(), true, false, &error));
    EXPECT_FALSE(error.busy);
  }
}

// A read-only file is replaced only when asked to, and the new file is
// read-only then.
TEST_F(Win32Files, AReadOnlyFileIsReplacedOnlyWhenAskedTo) {
  Write("debug.txt", "old");
  Write("new.txt", "new");
  ASSERT_TRUE(SetFileAttributesW((folder_ / "debug.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  FileError error;
  EXPECT_FALSE(
      MoveFileOver(PathOf("new.txt").c_str(), PathOf("debug.txt").c_str(), true, false, &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(error.busy);
  EXPECT_EQ(Read("debug.txt"), "old");
  ASSERT_TRUE(
      MoveFileOver(PathOf("new.txt").c_str(), PathOf("debug.txt").c_str(), true, true, &error))
      << error.text;
  EXPECT_EQ(Read("debug.txt"), "new");
  EXPECT_NE(Attributes("debug.txt") & FILE_ATTRIBUTE_READONLY, 0u);
}

// A move of a read-only file that fails leaves it read-only, and the new
// file (the editor's lock, which it removes) writable.
TEST_F(Win32Files, AFailedMoveGivesTheReadOnlyAttributeBack) {
  Write("debug.txt", "old");
  Write("new.txt", "new");
  ASSERT_TRUE(SetFileAttributesW((folder_ / "debug.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ScopedCalls<FileCalls> calls(g_fileCalls);
  calls->moveFileEx = RefusedMove;
  g_moveError = ERROR_SHARING_VIOLATION;
  FileError error;
  EXPECT_FALSE(
      MoveFileOver(PathOf("new.txt").c_str(), PathOf("debug.txt").c_str(), true, true, &error));
  EXPECT_TRUE(error.busy);
  EXPECT_NE(Attributes("debug.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Attributes("new.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Read("debug.txt"), "old");
}

// A name that the system cannot resolve (links that loop) is a link that
// cannot be followed.
TEST_F(Win32Files, ANameThatCannotBeResolvedIsALinkThatCannotBeFollowed) {
  Write("debug.txt", "x");
  char target[512];
  FileError error;
  EXPECT_TRUE(FollowLinks(PathOf("debug.txt").c_str(), target, sizeof(target), &error));
  EXPECT_FALSE(IsLink(PathOf("debug.txt").c_str()));
  ScopedCalls<FileCalls> calls(g_fileCalls);
  calls->getFileAttributes = [](LPCWSTR) -> DWORD {
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return INVALID_FILE_ATTRIBUTES;
  };
  EXPECT_FALSE(FollowLinks(PathOf("debug.txt").c_str(), target, sizeof(target), &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_CANT_RESOLVE_FILENAME));
  EXPECT_TRUE(IsLink(PathOf("debug.txt").c_str()));
  EXPECT_FALSE(FollowLinks(PathOf("debug.txt").c_str(), target, 8, &error));
}

DWORD g_securityError = 0;
BOOL WINAPI RefusedSecurity(LPCWSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD) {
  SetLastError(g_securityError);
  return FALSE;
}

// An old file that went meanwhile has no security to give; one whose
// security cannot be read fails the take-over with the system's reason.
TEST_F(Win32Files, AnOldFileWhoseSecurityCannotBeReadFailsTheTakeOver) {
  Write("debug.txt", "old");
  Write("new.txt", "");
  ScopedCalls<FileCalls> calls(g_fileCalls);
  calls->getFileSecurity = RefusedSecurity;
  FileError error;
  for (const DWORD gone : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_PATH_NOT_FOUND}}) {
    g_securityError = gone;
    EXPECT_TRUE(TakeOverAccess(platform::kInvalidFile, PathOf("new.txt").c_str(),
                               PathOf("debug.txt").c_str(), &error));
  }
  g_securityError = ERROR_ACCESS_DENIED;
  EXPECT_FALSE(TakeOverAccess(platform::kInvalidFile, PathOf("new.txt").c_str(),
                              PathOf("debug.txt").c_str(), &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
}

// A full disk fails the write with its code; a write that takes nothing is
// a full disk too.
TEST_F(Win32Files, ARefusedWriteFailsWithTheDiskFull) {
  FileError error;
  const FileHandle file = CreateNewFile(PathOf("new.txt").c_str(), &error);
  ASSERT_NE(file, platform::kInvalidFile);
  ScopedCalls<FileCalls> calls(g_fileCalls);
  calls->writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) -> BOOL {
    *written = 0;
    SetLastError(ERROR_HANDLE_DISK_FULL);
    return FALSE;
  };
  EXPECT_FALSE(WriteAll(file, "abc", 3, &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_HANDLE_DISK_FULL));
  calls->writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) -> BOOL {
    *written = 0;
    return TRUE;
  };
  EXPECT_FALSE(WriteAll(file, "abc", 3, &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_DISK_FULL));
  platform::CloseFile(file);
}

// zninfo's readers keep to files on a disk, as the library does.
TEST_F(Win32Files, OnlyAFileOnADiskIsReadAndTheReasonSaysWhatIsThere) {
  const HANDLE pipe = CreateNamedPipeA("\\\\.\\pipe\\zn-files-test", PIPE_ACCESS_DUPLEX,
                                       PIPE_TYPE_BYTE, 4, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  FileError error;
  EXPECT_EQ(OpenForReadingShared("\\\\.\\pipe\\zn-files-test", &error), platform::kInvalidFile);
  EXPECT_STREQ(error.text, "it is a pipe, not a file");
  EXPECT_EQ(OpenForReadingShared("NUL", &error), platform::kInvalidFile);
  EXPECT_STREQ(error.text, "it is a device, not a file");
  CloseHandle(pipe);
  Write("file.txt", "x");
  const FileHandle file = OpenForReadingShared(PathOf("file.txt").c_str(), &error);
  EXPECT_NE(file, platform::kInvalidFile);
  if (file != platform::kInvalidFile) platform::CloseFile(file);
}

}  // namespace
}  // namespace zn::zninfo
