// test_settings_store.cpp - replacing the settings file, over the fake
// platform: every step that can fail leaves the old file byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "fake/fake_platform.h"
#include "settings/settings_file.h"
#include "zninfo/settings/settings_edit.h"
#include "zninfo/settings/settings_store.h"

namespace zn::zninfo {
namespace {

const std::string kFolder = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
const std::string kFile = kFolder + "\\debug.txt";
// The name the store gives its lock. The checks that count it at zero only mean something while
// this matches the store; the move test below also expects the name in full in the reason.
const std::string kLock = kFile + ".lock";
const std::string kOld = "# old\r\ngpu.info\r\n";
// Begins with all of kOld, so a partly written file could pass for either one by its first bytes.
// The tests therefore compare whole contents.
const std::string kNew = "# old\r\ngpu.info\r\ngpu.trace_all\r\n";

class StoreTest : public testing::Test {
 protected:
  // Members are built before this body runs, so fake() already works here. Each test thus begins
  // with an existing 17-byte file in an existing folder.
  StoreTest() {
    fake().directories.insert(kFolder);
    fake().files[kFile] = kOld;
  }
  fake::FakeState& fake() { return platform_.state(); }

  // gtest builds a new fixture for each test, which is why tests set failure flags here and do not
  // clear them at the end.
  fake::ScopedFakePlatform platform_;
};

TEST_F(StoreTest, ReplacesTheFileAndLeavesNoLock) {
  const StoreResult result = StoreFile(kFile, kNew, true);
  ASSERT_TRUE(result.ok) << result.why;
  EXPECT_EQ(fake().files[kFile], kNew);
  // Counted rather than looked up: files[kLock] would itself add an entry under that name.
  EXPECT_EQ(fake().files.count(kLock), 0u);
}

struct FailureCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::function<void(fake::FakeState&)> script;
  const char* step;  // part of the reason
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase; without it a failing case is printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface and not TestWithParam, because StoreTest already brings in testing::Test
// and a second copy of that base would be ambiguous.
class StoreFailure : public StoreTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(StoreFailure, LeavesTheOldFileAsItWasAndSaysWhy) {
  GetParam().script(fake());
  const StoreResult result = StoreFile(kFile, kNew, true);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(fake().files[kFile], kOld);
  EXPECT_EQ(fake().files.count(kLock), 0u) << "the half-written lock file stays behind";
  EXPECT_NE(result.why.find(GetParam().step), std::string::npos) << result.why;
  // The reason carries both the step and the system's text. Comparing with the fake's current text
  // serves the cases that set their own and those that keep the default.
  EXPECT_NE(result.why.find(fake().failureText), std::string::npos) << result.why;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StoreFailure,
    testing::Values(
        FailureCase{"CreateFails", [](fake::FakeState& s) { s.createNewFileFails = true; },
                    "cannot create"},
        FailureCase{"DiskFullMidWrite", [](fake::FakeState& s) { s.writeFailsAfter = 5; },
                    "cannot write"},
        FailureCase{"FlushFails", [](fake::FakeState& s) { s.flushFails = true; }, "cannot write"},
        FailureCase{"MoveFails",
                    [](fake::FakeState& s) {
                      s.moveFails = true;
                      s.failureText = "Access is denied.";
                    },
                    "cannot move"},
        FailureCase{"FileHeldOpen",
                    [](fake::FakeState& s) {
                      // Only the target is held, so the lock file is still created and written,
                      // and the failure first shows at the move.
                      s.lockedFiles.insert(kFile);
                      s.failureText =
                          "The process cannot access the file because it is being used by "
                          "another process.";
                    },
                    "cannot move"}),
    [](const testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

TEST_F(StoreTest, AnotherEditorsLockIsLeftAloneAndNamed) {
  fake().files[kLock] = "someone else's";
  const StoreResult result = StoreFile(kFile, kNew, true);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(fake().files[kFile], kOld);
  // The content is compared, not just the presence: a store that removed the lock after every
  // failure, its own or not, would delete another editor's.
  EXPECT_EQ(fake().files[kLock], "someone else's");
  EXPECT_NE(result.why.find("another zninfo"), std::string::npos) << result.why;
}

TEST_F(StoreTest, WithoutReplacingAnExistingFileStays) {
  const StoreResult refused = StoreFile(kFile, kNew, false);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(fake().files[kFile], kOld);
  EXPECT_EQ(fake().files.count(kLock), 0u);

  // The same call works once the file is gone, which shows that the refusal came from the existing
  // file and not from the flag alone.
  fake().files.erase(kFile);
  ASSERT_TRUE(StoreFile(kFile, kNew, false).ok);
  EXPECT_EQ(fake().files[kFile], kNew);
}

TEST_F(StoreTest, MakesAMissingFolderOrSaysWhyNot) {
  const std::string folder = kFolder + "\\sub";
  fake().createFolderFails = true;
  fake().failureText = "Access is denied.";
  const StoreResult failed = MakeFolderIfMissing(folder);
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.why.find("cannot create the folder " + folder + ": Access is denied."),
            std::string::npos)
      << failed.why;
  EXPECT_EQ(fake().directories.count(folder), 0u);

  fake().createFolderFails = false;
  EXPECT_TRUE(MakeFolderIfMissing(folder).ok);
  EXPECT_EQ(fake().directories.count(folder), 1u);
  // The folder was made by the call before, so this one finds it there and must still report
  // success.
  EXPECT_TRUE(MakeFolderIfMissing(folder).ok) << "an existing folder is fine";
}

TEST_F(StoreTest, ReadsTheWholeFileOrSaysWhatIsThere) {
  EXPECT_EQ(ReadSmallFile(kFile, 1024).bytes, kOld);
  EXPECT_EQ(ReadSmallFile(kFolder + "\\none.txt", 1024).state, FileState::kMissing);

  fake().files[kFile] = std::string(10000, 'x');
  EXPECT_EQ(ReadSmallFile(kFile, 20000).bytes.size(), 10000u);
  // A file over the limit is not an error here. The caller gets more bytes than the limit and has
  // to compare the size itself: 10,000 bytes read with a limit of 100 give more than 100.
  EXPECT_GT(ReadSmallFile(kFile, 100).bytes.size(), 100u) << "enough to tell it is too large";

  fake().readFails = true;
  const FileRead unreadable = ReadSmallFile(kFile, 20000);
  EXPECT_EQ(unreadable.state, FileState::kUnreadable);
  // The bare system text, with no step in front of it, unlike the reasons in a StoreResult.
  EXPECT_EQ(unreadable.why, fake().failureText);
}

TEST_F(StoreTest, ReadsUpToOneBytePastTheLimitAndNoMore) {
  // The read goes in blocks, and 65,536 is a whole number of them: a file of
  // one byte more must still be seen as larger than the limit.
  const size_t limit = settings::kMaxSettingsFileSize;
  fake().files[kFile] = std::string(limit, '#');
  EXPECT_EQ(ReadSmallFile(kFile, limit).bytes, fake().files[kFile]);
  // If the read stopped at the limit, these 65,537 bytes would come back as 65,536 and look like a
  // whole file of the largest allowed size.
  fake().files[kFile] = std::string(limit + 1, '#');
  EXPECT_GT(ReadSmallFile(kFile, limit).bytes.size(), limit);
}

// Stretches every read of the file that an editor makes, so that a second
// editor gets in between a read and the write after it, if it can.
void SlowRead(fake::HookedCall call) {
  if (call == fake::HookedCall::kReadSome)
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Adds a key without a value. The new bytes are worked out inside the callback, from what was read
// under the lock; an edit prepared before the call could undo another editor's.
LockedEdit SetUnderLock(const std::string& key) {
  return EditUnderLock(kFile, settings::kMaxSettingsFileSize, [&](const FileRead& before) {
    const Edit edit = SetSetting(before.bytes, key, "", false, "\r\n");
    return Change{edit.status == EditStatus::kChanged, edit.bytes};
  });
}

TEST_F(StoreTest, TwoEditorsAtOnceKeepBothEdits) {
  fake::ScopedCallHook slow(SlowRead);
  for (int round = 0; round < 5; ++round) {
    fake().files[kFile] = kOld;
    // Each thread writes only its own result, and both are read after the joins, so they need no
    // lock.
    LockedEdit first, second;
    std::thread a([&] { first = SetUnderLock("gpu.fps"); });
    std::thread b([&] { second = SetUnderLock("gpu.console"); });
    a.join();
    b.join();
    // Neither editor may fail because the other holds the lock: EditUnderLock has to wait its
    // turn, where StoreFile above gives up at once.
    EXPECT_EQ(first.failed, LockedEdit::Failed::kNothing) << first.why;
    EXPECT_EQ(second.failed, LockedEdit::Failed::kNothing) << second.why;
    const std::string& result = fake().files[kFile];
    // Either order is right. Had both read kOld before either wrote, the later write would leave
    // kOld with one added line instead of two.
    EXPECT_TRUE(result == kOld + "gpu.fps\r\ngpu.console\r\n" ||
                result == kOld + "gpu.console\r\ngpu.fps\r\n")
        << "an edit was lost:\n"
        << result;
    EXPECT_EQ(fake().files.count(kLock), 0u);
  }
}

// A process that loads the library holds the file for a moment, and Windows
// replaces no file that is open: such a move is made again for a while, and
// only a move refused for good is reported at once.
TEST_F(StoreTest, AMoveThatMeetsTheFileOpenIsMadeAgainForAWhile) {
  const struct {
    const char* name;
    // How many moves find the file open before one can go through; with 2, the third attempt
    // succeeds.
    int movesBusy;
    bool refusedForGood;
    bool works;
  } cases[] = {{"busy twice", 2, false, true},
               // Longer than the wait: without its bound, the edit would end
               // up working once these run out.
               {"busy past the wait", 1000, false, false},
               {"refused for good", 0, true, false}};
  fake().failureText = "Access is denied.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake().files[kFile] = kOld;
    fake().movesBusy = c.movesBusy;
    fake().moveFails = c.refusedForGood;
    // Counted afresh for each case, so that the check after the loop sees the moves of the last
    // case only.
    fake().calls.moveFileOver = 0;
    const LockedEdit done = SetUnderLock("gpu.fps");
    EXPECT_EQ(done.failed, c.works ? LockedEdit::Failed::kNothing : LockedEdit::Failed::kStore);
    EXPECT_EQ(done.why,
              c.works ? "" : "cannot move " + kLock + " over the file: Access is denied.");
    EXPECT_EQ(fake().files[kFile], c.works ? kOld + "gpu.fps\r\n" : kOld);
    EXPECT_EQ(fake().files.count(kLock), 0u);
  }
  // Holds only while "refused for good" is the last case. Both failing cases give the same reason,
  // so the number of moves is what tells them apart.
  EXPECT_EQ(fake().calls.moveFileOver, 1) << "a move refused for good is made once";
}

TEST_F(StoreTest, AnEditThatEmptiesTheFileRemovesIt) {
  const LockedEdit done = EditUnderLock(kFile, 1024, [](const FileRead&) {
    return Change{true, ""};
  });
  EXPECT_EQ(done.failed, LockedEdit::Failed::kNothing) << done.why;
  EXPECT_TRUE(done.removed);
  EXPECT_EQ(fake().files.count(kFile), 0u);
  EXPECT_EQ(fake().files.count(kLock), 0u);
}

// An emptied file that cannot be removed (immutable, held) is replaced by an
// empty one instead; when that fails too, the edit fails and the file stays.
TEST_F(StoreTest, AnEmptiedFileThatCannotBeRemovedOrReplacedStaysAndTheEditFails) {
  // Blocks both ways out: the removal, and the move of an empty file over this one. The lock's own
  // name is not listed, so the lock can still be cleaned up.
  fake().removeFails.insert(kFile);
  fake().lockedFiles.insert(kFile);
  const LockedEdit done = EditUnderLock(kFile, 1024, [](const FileRead&) {
    return Change{true, ""};
  });
  EXPECT_EQ(done.failed, LockedEdit::Failed::kStore) << done.why;
  EXPECT_FALSE(done.removed);
  EXPECT_EQ(fake().files[kFile], kOld);
  EXPECT_EQ(fake().files.count(kLock), 0u);
}

// Read-only is a person's choice: only a change that says so writes the
// file, and the file stays (emptied, it is not removed).
TEST_F(StoreTest, AReadOnlyFileIsChangedOnlyWhenTheChangeSaysSo) {
  // Set once for all four cases. The callback expects readOnly each time, so a replacement that
  // dropped the mark would show in the case after it.
  fake().readOnlyFiles.insert(kFile);
  const struct {
    std::string bytes;
    bool evenReadOnly;
    LockedEdit::Failed failed;
    std::string after;
  } cases[] = {{kNew, false, LockedEdit::Failed::kReadOnly, kOld},
               {"", false, LockedEdit::Failed::kReadOnly, kOld},
               {kNew, true, LockedEdit::Failed::kNothing, kNew},
               {"", true, LockedEdit::Failed::kNothing, ""}};
  for (const auto& c : cases) {
    fake().files[kFile] = kOld;
    const LockedEdit done = EditUnderLock(kFile, 1024, [&](const FileRead& before) {
      // The callback runs for a read-only file too, since its answer decides whether the file may
      // be written. EXPECT is needed here because ASSERT cannot be used in a function that returns
      // a value.
      EXPECT_TRUE(before.readOnly);
      return Change{true, c.bytes, c.evenReadOnly};
    });
    EXPECT_EQ(done.failed, c.failed) << done.why;
    EXPECT_EQ(done.why, c.failed == LockedEdit::Failed::kReadOnly ? kFile + " is read-only" : "");
    EXPECT_FALSE(done.removed);
    // Must come before the lookup below: files[kFile] on a removed file would add an empty entry,
    // and the last case, which expects empty bytes, would pass wrongly.
    ASSERT_EQ(fake().files.count(kFile), 1u) << "[" << c.bytes << "] " << c.evenReadOnly;
    EXPECT_EQ(fake().files[kFile], c.after);
    EXPECT_EQ(fake().files.count(kLock), 0u);
  }
}

TEST_F(StoreTest, AFileOfItsOwnIsNotWrittenAtALink) {
  const std::string page = kFolder + "\\page.html";
  fake().files[page] = "the link's target, as the fake sees it";
  fake().links.insert(page);
  const StoreResult refused = StoreFile(page, "<html>", true, Links::kRefuse);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.why,
            page + " is a symbolic link, and zninfo writes no file of its own through one");
  EXPECT_EQ(fake().files[page], "the link's target, as the fake sees it");
  EXPECT_EQ(fake().files.count(page + ".lock"), 0u);

  // With the link gone the same call succeeds, so kRefuse turns away links and not ordinary
  // existing files.
  fake().links.clear();
  ASSERT_TRUE(StoreFile(page, "<html>", true, Links::kRefuse).ok);
  EXPECT_EQ(fake().files[page], "<html>");
}

TEST_F(StoreTest, AnOwnerThatCannotBeGivenLeavesTheOldFile) {
  // The new file has to be given the old one's owner and permissions before it takes the name; a
  // failure there must end the replacement while kOld is still in place.
  fake().takeOverAccessFails = true;
  fake().failureText = "Operation not permitted";
  const StoreResult result = StoreFile(kFile, kNew, true);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.why.find("owner and permissions"), std::string::npos) << result.why;
  EXPECT_EQ(fake().files[kFile], kOld);
  EXPECT_EQ(fake().files.count(kLock), 0u);
}

}  // namespace
}  // namespace zn::zninfo
