// test_paths.cpp - the paths' rules at the edge of the library's path
// buffer, and the shared record's own lifetime.

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "fake/fake_platform.h"
#include "log/log_file.h"
#include "paths/log_file_name.h"
#include "paths/maker_folder.h"
#include "znutils.h"

namespace zn::paths {
namespace {

// An app-data folder of `length` characters, with the maker folder made.
std::string LongAppData(fake::FakeState& state, size_t length) {
  const std::string appData = "C:" + std::string(length - 2, 'a');
  state.countsUtf16 = false;
  state.maxPathLength = 0;
  state.appDataFolder = appData;
  state.directories.insert(appData);
  state.directories.insert(appData + "\\Tessarin2");
  return appData;
}

TEST(PathBuffer, ANameThatDoesNotFitIsRefusedAndLeavesTheBufferEmpty) {
  char buffer[kPathBufferSize];
  memset(buffer, 'x', sizeof(buffer));
  EXPECT_FALSE(LogFileName(buffer, std::string(kPathBufferSize - 8, 'i').c_str()));
  EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), '\0'));
  EXPECT_TRUE(LogFileName(buffer, std::string(kPathBufferSize - 9, 'i').c_str()));
  memset(buffer, 'x', sizeof(buffer));
  EXPECT_FALSE(LogFilePath(buffer, "C:", std::string(kPathBufferSize - 8, 'i').c_str()));
  EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), '\0'));
}

TEST(PathBuffer, AFolderWithNoRoomForEvenTheNameWithoutIndexChoosesNoPath) {
  char buffer[kPathBufferSize];
  const std::string folder(kPathBufferSize - 9, 'f');  // "\gpu-.txt" needs 9 more and the NUL
  EXPECT_FALSE(ChooseLogFilePath(buffer, folder.c_str(), "2"));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_TRUE(ChooseLogFilePath(buffer, folder.substr(1).c_str(), "2") ||
              ChooseLogFilePath(buffer, folder.substr(2).c_str(), ""));
}

TEST(PathBuffer, AMakerFolderThatFitsWithALogFolderThatDoesNot) {
  fake::ScopedFakePlatform platform;
  LongAppData(platform.state(), kPathBufferSize - 14);  // "\Tessarin2" fits, "\gpu_bug" not
  char buffer[kPathBufferSize];
  EXPECT_TRUE(GetMakerFolder(buffer));
  EXPECT_FALSE(GetLogFolder(buffer));
}

TEST(IndexCheck, WithoutAFolderOnlyTheNameIsJudged) {
  fake::ScopedFakePlatform platform;
  EXPECT_EQ(static_cast<int>(CheckInstanceIndex(std::string(247, 'i').c_str(), nullptr).refusal),
            static_cast<int>(IndexRefusal::kNone));
  EXPECT_EQ(static_cast<int>(CheckInstanceIndex(std::string(248, 'i').c_str(), nullptr).refusal),
            static_cast<int>(IndexRefusal::kNameTooLong));
}

TEST(IndexCheck, ADescriptionIntoNoRoomWritesNothing) {
  IndexCheck check;
  check.refusal = IndexRefusal::kNameTooLong;
  char untouched = 'x';
  DescribeIndexCheck(check, &untouched, 0);
  EXPECT_EQ(untouched, 'x');
}

// A log folder whose path fits, in which no log file's path does: the log is
// silent, as for a file it cannot open.
TEST(PathBuffer, ALogFolderWithNoRoomForTheFileSilencesTheLog) {
  fake::ScopedFakePlatform platform;
  const std::string appData = LongAppData(platform.state(), kPathBufferSize - 24);
  ZnConfig config;
  memset(&config, 0, sizeof(config));
  znSetConfig(&config);
  log::ResetForTesting();
  LogWrite(true, "GL", "abc");
  log::ResetForTesting();
  EXPECT_EQ(platform.state().directories.count(appData + "\\Tessarin2\\gpu_bug"), 1u);
  EXPECT_EQ(platform.state().calls.openForWriting, 0);
  EXPECT_TRUE(platform.state().files.empty());
}

}  // namespace
}  // namespace zn::paths

// The shared record gives its critical section back when it goes, as the
// module's own record does at unload.
TEST(GlobalRecord, ItsLockIsDeletedWithIt) {
  zn::fake::ScopedFakePlatform platform;
  {
    ZnGlobal record;
    EXPECT_EQ(platform.state().calls.initSharedLock, 1);
    EXPECT_EQ(platform.state().calls.deleteSharedLock, 0);
  }
  EXPECT_EQ(platform.state().calls.deleteSharedLock, 1);
}
