// test_settings.cpp - the settings parser, the settings file and the
// configuration rules, over the fake platform.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <optional>
#include <string>

#include "fake/fake_platform.h"
#include "fake/fault_countdown.h"
#include "module/attach.h"
#include "paths/maker_folder.h"
#include "settings/config.h"
#include "settings/settings_decode.h"
#include "settings/settings_file.h"
#include "settings/settings_read.h"

namespace zn::settings {
namespace {

// The path is the paths' rule, and applying the settings is the load's.
using module::ApplySettings;
using paths::GetSettingsFilePath;

// Allocation failures on demand (the fake's countdown, allocations only):
// the allocation that it reaches throws std::bad_alloc, as an exhausted heap
// would.
std::optional<fake::ScopedFaultCountdown> g_allocationCountdown;

// Fails the allocation after `count` more have succeeded.
void FailAllocationAfter(long count) {
  g_allocationCountdown.reset();
  // The countdown numbers the failing allocation from 1, hence count + 1: a count of 0 fails the
  // very first one. Only that one fails, so allocations made while the exception is handled
  // succeed.
  g_allocationCountdown.emplace(static_cast<int>(count + 1), fake::FaultMode::kOnlyNth,
                                fake::Fault::kError, /*allocationsOnly=*/true);
}
// Disarms; true when the armed failure happened.
bool StopFailingAllocations() {
  // The failure count must be read before the reset, which destroys the countdown holding it.
  // Without an armed countdown the answer is false.
  const bool failed = g_allocationCountdown && g_allocationCountdown->failures() > 0;
  g_allocationCountdown.reset();
  return failed;
}

// This has to agree with the fake platform's default app-data folder, since most tests here put
// their file below it without setting that folder themselves.
const std::string kMakerFolder = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
const std::string kSettingsPath = kMakerFolder + "\\debug.txt";

SettingsMap Parse(const std::string& text) {
  SettingsMap map;
  ParseSettings(text.c_str(), &map);
  return map;
}

struct ParseCase {
  const char* name;
  std::string text;
  SettingsMap expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheExpectedMap) { EXPECT_EQ(Parse(GetParam().text), GetParam().expected); }

// In WorkedExample the comment line and the line with an empty key add nothing, and the later
// gpu.version=1x replaces the 2, which leaves three keys. Trimming takes spaces, tabs and the CR
// of a line end, but vertical tabs, form feeds and a CR inside a line stay part of the key or
// value. A # starts a comment only as the first character after leading blanks, so "gpu.console #
// on" is one whole key.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseTest,
    testing::Values(
        ParseCase{"WorkedExample",
                  "gpu.trace_error\r\n  # gpu.trace_all\r\ngpu.version = 2\r\ngpu.info=\r\n"
                  "= ignored\r\ngpu.version=1x\r\n",
                  {{"gpu.info", ""}, {"gpu.trace_error", ""}, {"gpu.version", "1x"}}},
        ParseCase{"Empty", "", {}},
        ParseCase{"OnlyCommentsAndBlanks", "# a\n\n   \n\t# b=c\r\n \t \r\n", {}},
        ParseCase{"KeyOnly", "gpu.console", {{"gpu.console", ""}}},
        ParseCase{"KeyWithEmptyValue", "gpu.console=", {{"gpu.console", ""}}},
        ParseCase{"BlanksAndCrLfTrimmed", "  gpu.fps  \r\n", {{"gpu.fps", ""}}},
        ParseCase{"SplitAtFirstEquals", "key = a = b", {{"key", "a = b"}}},
        ParseCase{"EmptyKeysIgnored", "=value\n   =value\n", {}},
        ParseCase{"CommentAfterTab", "\t#gpu.console\n# gpu.console\n", {}},
        ParseCase{"NoTrailingComments", "gpu.console # on", {{"gpu.console # on", ""}}},
        ParseCase{"LaterLineWins", "a=1\na=2\n", {{"a", "2"}}},
        ParseCase{"LaterKeyOnlyEmptiesValue", "a=1\na\n", {{"a", ""}}},
        ParseCase{"KeyOnlyThenEqualsLine", "gpu.info\n=gpu.fps\n", {{"gpu.info", ""}}},
        ParseCase{"LastLineWithoutLf", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"KeysKeepTheirCase",
                  "GPU.CONSOLE\ngpu.console\n",
                  {{"GPU.CONSOLE", ""}, {"gpu.console", ""}}},
        ParseCase{"LoneCrIsOrdinary", "a\rb=c\rd\n", {{"a\rb", "c\rd"}}},
        ParseCase{"OnlyBlanksAndLineEndsTrimmed",
                  "\vkey\f = \x80value\v\n",
                  {{"\vkey\f", "\x80value\v"}}},
        ParseCase{"CrOnlyLine", "\r\nx\n", {{"x", ""}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// The fake platform with the maker folder in place.
class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override { platform_.state().directories.insert(kMakerFolder); }
  fake::ScopedFakePlatform platform_;
};

TEST_F(SettingsFileTest, MissingFileGivesEmptyMap) {
  EXPECT_TRUE(ReadSettingsFile().empty());
  // The one open shows that a path was formed and tried, so the map is empty because the file is
  // missing and not because the path was refused.
  EXPECT_EQ(platform_.state().calls.openForReading, 1);
}

TEST_F(SettingsFileTest, ReadsAndParsesTheFile) {
  platform_.state().files[kSettingsPath] = "gpu.info\r\ngpu.version=2\r\n";
  EXPECT_EQ(ReadSettingsFile(), (SettingsMap{{"gpu.info", ""}, {"gpu.version", "2"}}));
  // The read must give the handle back on the normal path too, not only when it fails.
  EXPECT_EQ(platform_.state().calls.closeFile, 1);
}

TEST_F(SettingsFileTest, NulByteEndsTheText) {
  // The length is given because a plain literal would stop at the NUL: 9 bytes of the first line,
  // the NUL and 8 bytes of the second make 18. Without it gpu.fps would never reach the reader and
  // the test would prove nothing.
  platform_.state().files[kSettingsPath] = std::string("gpu.info\n\0gpu.fps\n", 18);
  EXPECT_EQ(ReadSettingsFile(), (SettingsMap{{"gpu.info", ""}}));
}

TEST_F(SettingsFileTest, FailedReadGivesEmptyMapAndClosesTheFile) {
  platform_.state().files[kSettingsPath] = "gpu.info\n";
  // The open still succeeds and only the read fails, so there is a handle to close on the error
  // path.
  platform_.state().readFails = true;
  EXPECT_TRUE(ReadSettingsFile().empty());
  EXPECT_EQ(platform_.state().calls.closeFile, 1);
}

TEST_F(SettingsFileTest, FileAboveTheSizeCapIsIgnored) {
  std::string text = "gpu.info\n";
  // The padding forms one long comment line after the first key, so the file is exactly at the cap
  // and still parses to one entry. One more # puts it over, and then even the valid first line is
  // dropped.
  text.resize(kMaxSettingsFileSize, '#');
  platform_.state().files[kSettingsPath] = text;
  EXPECT_EQ(ReadSettingsFile().size(), 1u);

  platform_.state().files[kSettingsPath] = text + "#";
  EXPECT_TRUE(ReadSettingsFile().empty());
  EXPECT_EQ(platform_.state().calls.readBytes, 1);  // the oversized file is never read
}

TEST_F(SettingsFileTest, WithoutAppDataFolderLooksBelowTheDriveRoot) {
  platform_.state().appDataAvailable = false;
  // With no app-data folder the base is empty, so the maker folder's path starts with the
  // backslash, at the root of the current drive.
  platform_.state().directories.insert("\\Tessarin2");
  platform_.state().files["\\Tessarin2\\debug.txt"] = "gpu.fps\n";
  EXPECT_EQ(ReadSettingsFile(), (SettingsMap{{"gpu.fps", ""}}));
}

TEST_F(SettingsFileTest, AppDataFolderTooLongForItsBufferIsNotReplacedByTheDriveRoot) {
  // The folder has 1103 characters, too many for a path buffer of 1024. The file placed at the
  // drive root is bait: falling back to it would give gpu.fps, but a folder that is too long must
  // not be treated like a missing one.
  platform_.state().appDataFolder = "C:\\" + std::string(1100, 'a');
  platform_.state().directories.insert("\\Tessarin2");
  platform_.state().files["\\Tessarin2\\debug.txt"] = "gpu.fps\n";
  EXPECT_TRUE(ReadSettingsFile().empty());
  EXPECT_EQ(platform_.state().calls.openForReading, 0);
}

TEST_F(SettingsFileTest, PathThatWouldNotFitIsRefused) {
  // 1008 characters + "\Tessarin2" fit in 1023; "\debug.txt" does not.
  platform_.state().appDataFolder = "C:\\" + std::string(1005, 'a');
  // The sum is 1008 + 10 + 10 = 1028 characters against room for 1023, so the maker folder fits
  // and only the file name overflows.
  char path[1024];
  EXPECT_FALSE(GetSettingsFilePath(path));
  // A refusal leaves an empty string, not a cut path that could name some other file.
  EXPECT_STREQ(path, "");
  EXPECT_TRUE(ReadSettingsFile().empty());
  EXPECT_EQ(platform_.state().calls.openForReading, 0);
}

// Every allocation between the open and the close fails in turn (the text
// buffer, the map's keys, values and nodes): the exception reaches the caller
// and the file is closed all the same, so editors can still save it.
TEST_F(SettingsFileTest, AllocationFailureAtEachPointLeavesNoFileOpen) {
  platform_.state().files[kSettingsPath] = "gpu.info\r\ngpu.version = 2\r\n# note\r\ngpu.fps\r\n";
  int failures = 0;
  // Each round lets `point` allocations succeed and fails the next one. The loop ends at the first
  // round in which nothing failed, as the read then needed no more allocations than that; 1000 is
  // only a bound against running on forever.
  for (long point = 0; point < 1000; ++point) {
    bool threw = false;
    FailAllocationAfter(point);
    try {
      (void)ReadSettingsFile();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    // Disarmed before the checks, because GoogleTest's own messages may allocate and must not meet
    // the armed failure.
    const bool failed = StopFailingAllocations();
    // This holds both ways: a failed allocation must reach the caller as an exception and not pass
    // for an empty file, and nothing may be thrown when no allocation failed.
    EXPECT_EQ(threw, failed) << "allocation " << point;
    EXPECT_EQ(fake::OpenFileCount(), 0) << "allocation " << point;
    if (!failed) break;
    ++failures;
  }
  EXPECT_GE(failures, 4);  // the text buffer and at least the three keys
  // After all the failed rounds a normal read still finds the three keys; the note line adds none.
  EXPECT_EQ(ReadSettingsFile().size(), 3u);
}

// The settings go in, and the other fields are the values expected in a cleared configuration
// afterwards. The printed text is compared whole, so an empty string demands silence.
struct ApplyCase {
  const char* name;
  SettingsMap settings;
  int32_t traceLevel;
  uint8_t fps;
  // Serves twice: as the expected flag, and as the number of console windows the platform must
  // have been asked to open.
  uint8_t console;
  int32_t gpuVersion;
  uint8_t disableFenceSync;
  std::string printed;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class ApplyTest : public testing::TestWithParam<ApplyCase> {
 protected:
  fake::ScopedFakePlatform platform_;
};

TEST_P(ApplyTest, SetsFieldsAndPrintsNotices) {
  const ApplyCase& c = GetParam();
  // The configuration is shared by the whole process, so values left by an earlier case would
  // otherwise show up in this one.
  ClearConfig();
  testing::internal::CaptureStdout();
  ApplySettings(c.settings);
  // Capture ends before the first check, so that failure messages still reach the real output.
  const std::string printed = testing::internal::GetCapturedStdout();

  const ZnConfig& config = CurrentConfig();
  EXPECT_EQ(config.traceLevel, c.traceLevel);
  EXPECT_EQ(config.fps, c.fps);
  EXPECT_EQ(config.console, c.console);
  EXPECT_EQ(config.gpuVersion, c.gpuVersion);
  EXPECT_EQ(config.disableFenceSync, c.disableFenceSync);
  EXPECT_EQ(printed, c.printed);
  EXPECT_EQ(platform_.state().calls.openConsoleWindow, c.console);
}

// When several trace keys are present the highest level wins: trace_all 4, print_call 3,
// trace_error 2, info 1. For the flag and trace keys presence alone counts, so gpu.fps with the
// value "0" still switches fps on. The version is read as a leading number, so "1x" gives 1 and "
// +2" gives 2, and anything but 1 or 2 leaves the field at 0 and prints nothing. The fence sync
// notice needs the console key as well, while the version notice does not.
INSTANTIATE_TEST_SUITE_P(
    Settings, ApplyTest,
    testing::Values(
        ApplyCase{"Nothing", {}, 0, 0, 0, 0, 0, ""},
        ApplyCase{
            "UnknownAndMiscasedKeys", {{"GPU.INFO", ""}, {"gpu.trace", ""}}, 0, 0, 0, 0, 0, ""},
        ApplyCase{"Info", {{"gpu.info", ""}}, 1, 0, 0, 0, 0, ""},
        ApplyCase{"TraceError", {{"gpu.trace_error", ""}}, 2, 0, 0, 0, 0, ""},
        ApplyCase{"PrintCall", {{"gpu.print_call", ""}, {"gpu.info", ""}}, 3, 0, 0, 0, 0, ""},
        ApplyCase{"PrintCallWinsOverTraceError",
                  {{"gpu.print_call", ""}, {"gpu.trace_error", ""}},
                  3,
                  0,
                  0,
                  0,
                  0,
                  ""},
        ApplyCase{"TraceAllWinsOverAllOthers",
                  {{"gpu.trace_all", ""},
                   {"gpu.print_call", ""},
                   {"gpu.trace_error", ""},
                   {"gpu.info", ""}},
                  4,
                  0,
                  0,
                  0,
                  0,
                  ""},
        ApplyCase{
            "TraceAllWinsOverInfo", {{"gpu.trace_all", ""}, {"gpu.info", ""}}, 4, 0, 0, 0, 0, ""},
        ApplyCase{"TraceAllValueIgnored", {{"gpu.trace_all", "0"}}, 4, 0, 0, 0, 0, ""},
        ApplyCase{"Fps", {{"gpu.fps", "0"}}, 0, 1, 0, 0, 0, ""},
        ApplyCase{"Version2", {{"gpu.version", "2"}}, 0, 0, 0, 2, 0, "force gpu verison=2!\r\n"},
        ApplyCase{"Version1WithTrailingText",
                  {{"gpu.version", "1x"}},
                  0,
                  0,
                  0,
                  1,
                  0,
                  "force gpu verison=1!\r\n"},
        ApplyCase{"VersionWithLeadingBlanksAndSign",
                  {{"gpu.version", " +2"}},
                  0,
                  0,
                  0,
                  2,
                  0,
                  "force gpu verison=2!\r\n"},
        ApplyCase{"Version3Ignored", {{"gpu.version", "3"}}, 0, 0, 0, 0, 0, ""},
        ApplyCase{"Version0Ignored", {{"gpu.version", "0"}}, 0, 0, 0, 0, 0, ""},
        ApplyCase{"VersionNegativeIgnored", {{"gpu.version", "-1"}}, 0, 0, 0, 0, 0, ""},
        ApplyCase{"VersionEmptyIgnored", {{"gpu.version", ""}}, 0, 0, 0, 0, 0, ""},
        ApplyCase{
            "VersionHugeIgnored", {{"gpu.version", "99999999999999999999999"}}, 0, 0, 0, 0, 0, ""},
        ApplyCase{
            "FenceSyncWithoutConsoleIsQuiet", {{"gpu.disable_fence_sync", ""}}, 0, 0, 0, 0, 1, ""},
        ApplyCase{"FenceSyncWithConsolePrints",
                  {{"gpu.disable_fence_sync", ""}, {"gpu.console", ""}},
                  0,
                  0,
                  1,
                  0,
                  1,
                  "disable_fence_sync!\r\n"},
        ApplyCase{"NoticesInOrder",
                  {{"gpu.disable_fence_sync", ""}, {"gpu.console", ""}, {"gpu.version", "1"}},
                  0,
                  0,
                  1,
                  1,
                  1,
                  "force gpu verison=1!\r\ndisable_fence_sync!\r\n"}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

class ConfigTest : public testing::Test {
 protected:
  // Cleared before and after each test, because the record outlives the fixture and the tests here
  // fill it with non-zero bytes.
  void SetUp() override {
    platform_.state().directories.insert(kMakerFolder);
    ClearConfig();
  }
  void TearDown() override { ClearConfig(); }
  fake::ScopedFakePlatform platform_;
};

size_t CountNonZero(const ZnConfig& config) {
  size_t count = 0;
  // Walks the record as raw bytes, so reserved stretches that no named field covers are counted as
  // well.
  for (size_t i = 0; i < sizeof(config); ++i)
    count += reinterpret_cast<const unsigned char*>(&config)[i] != 0;
  return count;
}

TEST_F(ConfigTest, LoadWithoutSettingsFileLeavesEveryByteZero) {
  ZnConfig dirty;
  // Every byte starts as 0xFF, so a zero found afterwards can only come from the load itself,
  // which must clear the record even when there is no settings file.
  memset(&dirty, 0xFF, sizeof(dirty));
  ReplaceConfig(dirty);
  module::AttachProcess(nullptr);
  EXPECT_EQ(CountNonZero(*znGetConfig()), 0u);
  EXPECT_EQ(platform_.state().calls.disableThreadNotifications, 1);
}

TEST_F(ConfigTest, LoadAppliesTheFileAndKeepsReservedStretchesZero) {
  platform_.state().files[kSettingsPath] =
      "gpu.trace_all\ngpu.fps\ngpu.version=2\ngpu.disable_fence_sync\n";
  ZnConfig dirty;
  memset(&dirty, 0xFF, sizeof(dirty));
  // The dirty record must be wiped before the file is applied; setting the four fields alone would
  // leave 0xFF in all the others.
  ReplaceConfig(dirty);

  testing::internal::CaptureStdout();
  module::AttachProcess(nullptr);
  // Only the version notice appears: fence sync is disabled as well, but its notice stays away
  // without gpu.console.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "force gpu verison=2!\r\n");

  const ZnConfig& config = *znGetConfig();
  EXPECT_EQ(config.traceLevel, TRACE_ALL);
  EXPECT_EQ(config.fps, 1);
  EXPECT_EQ(config.console, 0);
  EXPECT_EQ(config.gpuVersion, 2);
  EXPECT_EQ(config.disableFenceSync, 1);
  // traceLevel (one byte of 4), fps, gpuVersion (one byte of 2), disableFenceSync.
  EXPECT_EQ(CountNonZero(config), 4u);
}

TEST_F(ConfigTest, SetConfigReplacesEveryByteBehindTheSamePointer) {
  // Callers may keep this pointer, so a replacement has to copy into the same record and not swap
  // in another one.
  const ZnConfig* before = znGetConfig();
  ZnConfig mine;
  // The pattern runs 1, 8, 15 and so on, modulo 256. As 7 is odd, bytes less than 256 places apart
  // always differ, so a copy that is shifted or stops short shows up in the comparison.
  for (size_t i = 0; i < sizeof(mine); ++i)
    reinterpret_cast<unsigned char*>(&mine)[i] = static_cast<unsigned char>(i * 7 + 1);
  znSetConfig(&mine);
  EXPECT_EQ(znGetConfig(), before);
  EXPECT_EQ(memcmp(znGetConfig(), &mine, sizeof(mine)), 0);
  EXPECT_EQ(TraceLevel(), mine.traceLevel);
  // The console byte holds an arbitrary pattern value here, and the query reduces it to true or
  // false.
  EXPECT_EQ(ConsoleFlag(), mine.console != 0);
  EXPECT_EQ(platform_.state().calls.openConsoleWindow, 0);  // a replacement opens no console

  znSetConfig(nullptr);  // refused: the record stays
  EXPECT_EQ(memcmp(znGetConfig(), &mine, sizeof(mine)), 0);
}

TEST(TraceLevelOfKey, GivesEachTraceKeysLevelAndNoneForEveryOtherKey) {
  EXPECT_EQ(TraceLevelOfKey(kKeyTraceAll), TRACE_ALL);
  EXPECT_EQ(TraceLevelOfKey(kKeyInfo), TRACE_INFO);
  // The first three are real settings keys that carry no trace level. The shortened key and the
  // empty one show that a key has to match in full and not just by its beginning.
  for (const char* other : {kKeyFps, kKeyConsole, kKeyVersion, "gpu.trace_al", ""})
    EXPECT_EQ(TraceLevelOfKey(other), TRACE_NONE) << other;
}

}  // namespace
}  // namespace zn::settings
