// test_log.cpp - LogWrite and the log sink over the fake platform: the gate,
// where lines go, the folder and file the first passing call makes, the size
// limit, appending, the instance index and the silent sink.

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <string>

#include "fake/fake_platform.h"
#include "log/log_file.h"
#include "paths/log_file_name.h"
#include "settings/config.h"
#include "znutils.h"

namespace zn::log {
namespace {

// The log file's name and the index check are the paths' rules.
using paths::CheckInstanceIndex;
using paths::DescribeIndexCheck;
using paths::IndexCheck;
using paths::IndexRefusal;
using paths::IsUsableInstanceIndex;
using paths::kIndexVariable;

// Runs LogWrite against a fake platform whose folders, files and environment live in memory, and
// checks what reaches standard output and the log file. A test prepares the fake's state and the
// configuration, calls LogWrite mostly through Log(), then reads the files and call counters. The
// first call that passes the gate sets up the sink, and its outcome, good or bad, lasts until
// ResetForTesting; folders, failures and the index variable therefore have to be in place before
// that call. The last tests check the rules for the instance index directly, without writing a
// line.
const std::string kMakerFolder = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
const std::string kLogFolder = kMakerFolder + "\\gpu_bug";
// The name is "gpu-", the instance index and ".txt"; this is the file when the index is unset or
// refused.
const std::string kLogFile = kLogFolder + "\\gpu-.txt";

// Replaces the whole configuration: fields other than these two are 0, whatever an earlier call
// had set.
void SetConfig(int32_t traceLevel, bool console) {
  ZnConfig config;
  memset(&config, 0, sizeof(config));
  config.traceLevel = traceLevel;
  config.console = console ? 1 : 0;
  settings::ReplaceConfig(config);
}

// The fake platform with the maker folder in place, a zero configuration and
// no sink; standard output is captured around each LogWrite by Log().
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetForTesting();
    settings::ClearConfig();
    // The counters are cleared after both resets, so calls made by the resets themselves cannot
    // shift the counts a test expects.
    state().calls = fake::CallCounts();
    state().directories.insert(kMakerFolder);
  }
  // Runs before platform_ is destroyed, so the reset still works on this test's fake platform and
  // the next test starts without a sink.
  void TearDown() override {
    ResetForTesting();
    settings::ClearConfig();
  }

  fake::FakeState& state() { return platform_.state(); }
  bool HasFile(const std::string& path) { return state().files.count(path) != 0; }
  bool HasFolder(const std::string& path) { return state().directories.count(path) != 0; }

  // Calls LogWrite and answers what it printed.
  template <typename... Args>
  std::string Log(bool force, const char* tag, const char* format, Args... args) {
    // The arguments are taken by value and go on to a printf-style format, so a std::string has to
    // be passed as c_str(). Such a temporary lives until the caller's whole expression ends, which
    // covers the write.
    testing::internal::CaptureStdout();
    LogWrite(force, tag, format, args...);
    return testing::internal::GetCapturedStdout();
  }

  fake::ScopedFakePlatform platform_;
};

// The gate comes before the sink is set up: a call that does not pass allocates nothing, looks up
// no folder and opens no file. INT_MIN checks that the level is compared as a signed number.
TEST_F(LogTest, UnforcedCallsBelowLevelOneDoNothing) {
  for (const int32_t level : {0, -1, INT_MIN}) {
    SetConfig(level, true);
    EXPECT_EQ(Log(false, "GL", "abc"), "") << level;
  }
  EXPECT_EQ(state().calls.allocateBlock, 0);
  EXPECT_EQ(state().calls.getAppDataFolder, 0);
  EXPECT_EQ(state().calls.openForWriting, 0);
  EXPECT_FALSE(HasFolder(kLogFolder));
}

// Opening is the step that may empty a file, so a log that is switched off must not even get that
// far.
TEST_F(LogTest, OffLeavesAnExistingLogFileUntouched) {
  state().directories.insert(kLogFolder);
  state().files[kLogFile] = "old";
  Log(false, "GL", "abc");
  EXPECT_EQ(state().files[kLogFile], "old");
  EXPECT_EQ(state().calls.openForWriting, 0);
}

// A call passes if it is forced or the level is at least 1. A passing line is echoed when the
// console flag is set, and goes to the file when that flag is clear or the call is forced; forced
// with console set therefore does both.
struct RouteCase {
  const char* name;
  bool force;
  int32_t traceLevel;
  bool console;
  bool echoed;
  bool inFile;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class LogRouteTest : public LogTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(LogRouteTest, SendsTheLineWhereTheTableSays) {
  const RouteCase& c = GetParam();
  SetConfig(c.traceLevel, c.console);
  const std::string shown = Log(c.force, "GL", "abc");
  EXPECT_EQ(shown, c.echoed ? "GL  abc\r\n" : "");
  // Indexing adds an empty entry for a missing path, so a row with inFile false accepts an absent
  // file as well as an empty one.
  EXPECT_EQ(state().files[kLogFile], c.inFile ? "GL  abc\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogRouteTest,
    testing::Values(RouteCase{"UnforcedOffConsoleClear", false, 0, false, false, false},
                    RouteCase{"UnforcedOffConsoleSet", false, -3, true, false, false},
                    RouteCase{"UnforcedOnConsoleClear", false, 1, false, false, true},
                    RouteCase{"UnforcedOnConsoleSet", false, 2, true, true, false},
                    RouteCase{"ForcedOffConsoleClear", true, 0, false, false, true},
                    RouteCase{"ForcedNegativeConsoleClear", true, INT_MIN, false, false, true},
                    RouteCase{"ForcedOnConsoleSet", true, 4, true, true, true},
                    RouteCase{"ForcedOffConsoleSet", true, 0, true, true, true}),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

TEST_F(LogTest, FileReceivesTheLinesByteForByte) {
  SetConfig(1, false);
  Log(false, "unknown", "lpszVersion is empty string");
  Log(false, "unknown", "window raw opengl version %d.%d", 3, 3);
  Log(false, "GL", "%s", std::string(9000, 'm').c_str());
  const std::string& file = state().files[kLogFile];
  const std::string first = "unknown  lpszVersion is empty string\r\n";
  const std::string second = "unknown  window raw opengl version 3.3\r\n";
  ASSERT_EQ(file.size(), 38u + second.size() + 8191u);
  EXPECT_EQ(file.substr(0, 38), first);
  EXPECT_EQ(file.substr(38, second.size()), second);
  EXPECT_EQ(file.substr(38 + second.size()), "GL  " + std::string(8185, 'm') + "\r\n");
  EXPECT_EQ(state().calls.writeBytes, 3);  // one write per line
}

TEST_F(LogTest, ANullFormatWritesNothingAndANullTagAnEmptyOne) {
  SetConfig(0, true);
  EXPECT_EQ(Log(true, "GL", nullptr), "");
  EXPECT_EQ(state().calls.openForWriting, 0);  // not even the sink is made
  EXPECT_EQ(Log(true, nullptr, "abc"), "  abc\r\n");
  EXPECT_EQ(state().files[kLogFile], "  abc\r\n");
}

// A file that takes only the first `cut` bytes of a line (a full disk, a
// size limit), then room again: the next line starts on a line of its own,
// after the line end that the cut line owes, for a cut anywhere in the line,
// its own line end included. The console holds every line whole, in order.
TEST_F(LogTest, LineCutByAFullFileIsFollowedByALineOfItsOwn) {
  const std::string first = "t  first line\r\n";
  const std::string cutLine = "t  " + std::string(200, 'x') + "\r\n";
  const std::string after = "t  after the limit\r\n";
  for (size_t cut = 1; cut < cutLine.size(); ++cut) {
    SCOPED_TRACE("the file takes " + std::to_string(cut) + " bytes of " +
                 std::to_string(cutLine.size()));
    ResetForTesting();
    state().files.erase(kLogFile);
    state().writeBytesRoom = SIZE_MAX;
    SetConfig(0, true);
    std::string shown = Log(true, "t", "first line");
    state().writeBytesRoom = cut;
    shown += Log(true, "t", "%s", std::string(200, 'x').c_str());
    state().writeBytesRoom = SIZE_MAX;
    shown += Log(true, "t", "after the limit");
    const std::string owed = cut + 2 > cutLine.size() ? cutLine.substr(cut) : "\r\n";
    EXPECT_EQ(state().files[kLogFile], first + cutLine.substr(0, cut) + owed + after);
    EXPECT_EQ(shown, first + cutLine + after);
  }
}

// Room comes back on the second WriteBytes call after it is armed: between
// a line end that the file took only part of and the line after it.
int g_writesUntilRoom = 0;
void RoomOnSecondWrite(fake::HookedCall call) {
  if (call == fake::HookedCall::kWriteBytes && --g_writesUntilRoom == 0)
    fake::State().writeBytesRoom = SIZE_MAX;
}

// While the file refuses even the owed line end, lines are lost whole, even
// when the file takes bytes again right after, and the first line it takes
// once the line end is whole starts on a line of its own.
TEST_F(LogTest, FileThatRefusesTheOwedLineEndLosesLinesWhole) {
  SetConfig(1, false);
  state().writeBytesRoom = 5;
  Log(false, "t", "cut here");
  state().writeBytesRoom = 0;
  Log(false, "t", "lost");
  state().writeBytesRoom = 1;
  {
    g_writesUntilRoom = 2;
    const fake::ScopedCallHook hook(RoomOnSecondWrite);
    Log(false, "t", "lost too");
  }
  state().writeBytesRoom = SIZE_MAX;
  Log(false, "t", "kept");
  EXPECT_EQ(state().files[kLogFile], "t  cu\r\nt  kept\r\n");
}

// The percent signs arrive through an argument and must come out unchanged. A second formatting
// pass would look for arguments that were not passed, and %n would even write through one. Forcing
// with the console set checks the echo and the file together.
TEST_F(LogTest, MessageIsNeverUsedAsAFormatAgain) {
  SetConfig(0, true);
  EXPECT_EQ(Log(true, "GL", "%s", "100%d %s%n"), "GL  100%d %s%n\r\n");
  EXPECT_EQ(state().files[kLogFile], "GL  100%d %s%n\r\n");
}

TEST_F(LogTest, FirstPassingCallMakesTheLogFolderAndFileOnce) {
  SetConfig(1, false);
  Log(false, "GL", "one");
  Log(true, "GL", "two");
  EXPECT_TRUE(HasFolder(kLogFolder));
  EXPECT_EQ(state().files[kLogFile], "GL  one\r\nGL  two\r\n");
  EXPECT_EQ(state().calls.makeFolder, 1);
  EXPECT_EQ(state().calls.allocateBlock, 1);
  EXPECT_EQ(state().calls.openForWriting, 1);
}

TEST_F(LogTest, ExistingLogFolderIsUsedAsItIs) {
  state().directories.insert(kLogFolder);
  Log(true, "GL", "abc");
  EXPECT_EQ(state().calls.makeFolder, 0);
  EXPECT_EQ(state().files[kLogFile], "GL  abc\r\n");
}

// Without the maker folder nothing is made, nothing is shown, and no later
// call tries again, even after the folder appears.
TEST_F(LogTest, MissingMakerFolderSilencesTheLogForGood) {
  state().directories.erase(kMakerFolder);
  SetConfig(4, true);
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  state().directories.insert(kMakerFolder);
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_EQ(Log(false, "GL", "abc"), "");
  EXPECT_FALSE(HasFolder(kLogFolder));
  EXPECT_TRUE(state().files.empty());
  EXPECT_EQ(state().calls.makeFolder, 1);
  EXPECT_EQ(state().calls.openForWriting, 1);
}

// An app-data folder too long for its buffer must not send the log to the
// drive root, where the folder lookup's failure would put it.
TEST_F(LogTest, AppDataFolderTooLongForItsBufferSilencesTheLog) {
  state().appDataFolder = "C:\\" + std::string(1100, 'a');
  state().directories.insert("\\Tessarin2");
  SetConfig(1, false);
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_TRUE(state().files.empty());
  EXPECT_EQ(state().calls.makeFolder, 0);
  EXPECT_EQ(state().calls.openForWriting, 0);
}

TEST_F(LogTest, FileNamedLikeTheLogFolderSilencesTheLog) {
  state().files[kLogFolder] = "not a folder";
  SetConfig(1, true);
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_EQ(state().calls.makeFolder, 0);
  EXPECT_EQ(state().files.size(), 1u);
  EXPECT_EQ(state().files[kLogFolder], "not a folder");
}

// The console flag is set as well: if the file cannot be opened, the line is not echoed either.
TEST_F(LogTest, FileHeldByAnotherWriterSilencesTheLog) {
  state().directories.insert(kLogFolder);
  state().files[kLogFile] = "theirs";
  state().lockedFiles.insert(kLogFile);
  SetConfig(1, true);
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_EQ(state().files[kLogFile], "theirs");
}

TEST_F(LogTest, FailedSinkAllocationIsSilentAndNotRetried) {
  state().failAllocationsFrom = 0;
  SetConfig(1, true);
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_EQ(state().calls.allocateBlock, 1);
  EXPECT_EQ(state().calls.makeFolder, 0);
  EXPECT_TRUE(state().files.empty());
}

// A file that cannot be positioned (a pipe in its place) would get this
// process's lines over its start; the log stays silent instead, console
// included, and the file is not kept open.
TEST_F(LogTest, FileThatCannotBePositionedSilencesTheLog) {
  state().directories.insert(kLogFolder);
  state().files[kLogFile] = "old\r\n";
  state().seekFails = true;
  SetConfig(1, true);
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_EQ(Log(true, "GL", "abc"), "");
  EXPECT_EQ(state().files[kLogFile], "old\r\n");
  EXPECT_EQ(state().calls.writeBytes, 0);
  EXPECT_EQ(fake::OpenFileCount(), 0);
}

struct ExistingFileCase {
  // These names become part of the test names, so they must be unique and made of letters, digits
  // or underscores.
  const char* name;
  size_t oldSize;
  bool kept;
};

void PrintTo(const ExistingFileCase& c, std::ostream* os) { *os << c.name; }

class LogExistingFileTest : public LogTest, public testing::WithParamInterface<ExistingFileCase> {};

// Kept files get this process's lines after their whole content.
TEST_P(LogExistingFileTest, KeepsAndAppendsOrEmpties) {
  const ExistingFileCase& c = GetParam();
  std::string old(c.oldSize, 'o');
  // Puts a changing letter at every 97th byte, 'a' at 0, 't' at 97, 'm' at 194, so that old
  // content that was shifted or partly overwritten differs from what is expected. With 'o' alone a
  // shift would go unseen.
  for (size_t i = 0; i < old.size(); i += 97) old[i] = static_cast<char>('a' + i % 26);
  state().directories.insert(kLogFolder);
  state().files[kLogFile] = old;
  const std::string line = "GL  " + std::string(94, 'n') + "\r\n";  // 100 bytes
  Log(true, "GL", "%s", std::string(94, 'n').c_str());
  // The second line shows that writing moves on from the end of the first and does not return to a
  // fixed position.
  Log(true, "GL", "%s", std::string(94, 'n').c_str());
  // Compared as a whole, not printed: the files are up to 1 MiB.
  EXPECT_TRUE(state().files[kLogFile] == (c.kept ? old : "") + line + line)
      << "size " << state().files[kLogFile].size();
}

// The limit is 1 MiB, 1048576 bytes, and a file of exactly that size is kept. It is judged when
// the file is opened, not at each write: AtTheLimit ends with 1048776 bytes, both lines included.
INSTANTIATE_TEST_SUITE_P(Sizes, LogExistingFileTest,
                         testing::Values(ExistingFileCase{"Small", 500, true},
                                         ExistingFileCase{"Larger", 800, true},
                                         ExistingFileCase{"Empty", 0, true},
                                         ExistingFileCase{"AtTheLimit", 1048576, true},
                                         ExistingFileCase{"OverTheLimit", 1048577, false}),
                         [](const testing::TestParamInfo<ExistingFileCase>& info) {
                           return info.param.name;
                         });

// The first open finds one byte too many, that handle is closed, and a second open empties the
// file. Just one close is counted, so the second handle stays open for further lines.
TEST_F(LogTest, OverTheLimitTheFileIsOpenedAgainEmpty) {
  state().directories.insert(kLogFolder);
  state().files[kLogFile] = std::string(1048577, 'o');
  Log(true, "GL", "abc");
  EXPECT_EQ(state().calls.openForWriting, 2);
  EXPECT_EQ(state().calls.closeFile, 1);
  EXPECT_EQ(state().files[kLogFile], "GL  abc\r\n");
}

// Content is not thrown away on an answer that cannot be trusted.
TEST_F(LogTest, UnknownSizeKeepsTheFile) {
  state().directories.insert(kLogFolder);
  state().files[kLogFile] = "old\r\n";
  // The size serves the limit check alone; the line still has to land after the old content, so
  // finding the end must not depend on this answer.
  state().fileSizeFails = true;
  Log(true, "GL", "abc");
  EXPECT_EQ(state().files[kLogFile], "old\r\nGL  abc\r\n");
}

// A value that cannot be used whole gives the name for an unset index, "gpu-.txt"; it is not
// shortened to fit, which could make two different values share a file.
struct IndexCase {
  const char* name;
  std::string value;
  std::string fileName;        // in the log folder
  bool posixCounting = false;  // bytes and no whole-path limit, as on Linux
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class LogIndexTest : public LogTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(LogIndexTest, NamesTheFileOrCountsAsUnset) {
  const IndexCase& c = GetParam();
  if (c.posixCounting) {
    // Set before the first Log call, since the name is chosen when the sink is set up. A
    // maxPathLength of 0 means no limit.
    state().countsUtf16 = false;
    state().maxPathLength = 0;
  }
  state().environment[kIndexVariable] = c.value;
  Log(true, "GL", "abc");
  // Exactly one file may exist, so a refused value has not left a second file elsewhere. This has
  // to precede the indexing below, which would add an entry.
  EXPECT_EQ(state().files.size(), 1u);
  EXPECT_EQ(state().files[kLogFolder + "\\" + c.fileName], "GL  abc\r\n");
  EXPECT_EQ(state().directories.size(), 3u);  // app data, maker and log folder
}

// The whole path "<log folder>\gpu-<index>.txt" may have 259 characters.
const size_t kLongestIndexForThePath = 259 - kLogFolder.size() - 9;
// The name "gpu-<index>.txt" may have 255.
const size_t kLongestIndexForTheName = 255 - 8;

// Repeats whole characters of several bytes, which std::string's count constructor cannot do
// because it takes a single char.
std::string Repeat(const std::string& text, size_t times) {
  std::string repeated;
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The log folder has 45 characters and the fixed parts of the path 9, so 259 - 45 - 9 = 205 are
// left for the index. PathCountedInUtf16 takes 205 units in 615 bytes and fits; NameCountedInBytes
// takes 83 characters, but their 249 bytes exceed the 247 left by a name limit of 255.
INSTANTIATE_TEST_SUITE_P(
    Values, LogIndexTest,
    testing::Values(IndexCase{"Unset", "", "gpu-.txt"}, IndexCase{"Two", "2", "gpu-2.txt"},
                    IndexCase{"Word", "render_7-b", "gpu-render_7-b.txt"},
                    IndexCase{"Dots", "..", "gpu-...txt"},
                    IndexCase{"LongestForThePath", std::string(kLongestIndexForThePath, 'i'),
                              "gpu-" + std::string(kLongestIndexForThePath, 'i') + ".txt"},
                    IndexCase{"OnePastThePath", std::string(kLongestIndexForThePath + 1, 'i'),
                              "gpu-.txt"},
                    IndexCase{"PathCountedInUtf16", Repeat("\xE6\x97\xA5", kLongestIndexForThePath),
                              "gpu-" + Repeat("\xE6\x97\xA5", kLongestIndexForThePath) + ".txt"},
                    IndexCase{"SixHundred", std::string(600, 'i'), "gpu-.txt"},
                    IndexCase{"LongestNameInBytes", std::string(kLongestIndexForTheName, 'i'),
                              "gpu-" + std::string(kLongestIndexForTheName, 'i') + ".txt", true},
                    IndexCase{"OnePastTheNameInBytes",
                              std::string(kLongestIndexForTheName + 1, 'i'), "gpu-.txt", true},
                    IndexCase{"NameCountedInBytes", Repeat("\xE6\x97\xA5", 83), "gpu-.txt", true},
                    IndexCase{"TooLongForTheVariableBuffer", std::string(1024, 'i'), "gpu-.txt"},
                    IndexCase{"ParentByBackslash", "\\..\\..\\x", "gpu-.txt"},
                    IndexCase{"ParentBySlash", "/../../x", "gpu-.txt"},
                    IndexCase{"Drive", "C:\\Windows\\x", "gpu-.txt"},
                    IndexCase{"Stream", "2:hidden", "gpu-.txt"},
                    IndexCase{"ControlCharacter", "2\n", "gpu-.txt"}),
    [](const testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

// Where the system sets no whole-path limit, a long app-data folder can
// still make the name overflow the library's path buffer: the index then
// counts as unset rather than being cut.
TEST_F(LogTest, IndexThatWouldOverflowThePathBufferCountsAsUnset) {
  state().countsUtf16 = false;
  state().maxPathLength = 0;
  const std::string appData = "C:\\" + std::string(800, 'a');
  state().appDataFolder = appData;
  state().directories.insert(appData);
  // The log makes just its own last folder, so both levels above it must exist.
  state().directories.insert(appData + "\\Tessarin2");
  // The file name alone has 4 + 200 + 4 = 208 characters, within the limit of 255, so it is the
  // length of the whole path that gets this index refused.
  state().environment[kIndexVariable] = std::string(200, 'i');  // 1027 characters in all
  Log(true, "GL", "abc");
  EXPECT_EQ(state().files[appData + "\\Tessarin2\\gpu_bug\\gpu-.txt"], "GL  abc\r\n");
  EXPECT_EQ(state().files.size(), 1u);
}

// Unlike IndexCase, this names the reason for the refusal, so a case that is refused for the wrong
// limit fails too.
struct LengthCase {
  const char* name;
  std::string folder;
  std::string index;
  bool countsUtf16;  // else bytes, with no whole-path limit
  IndexRefusal refusal;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class IndexLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(IndexLengthTest, CountsAsTheSystemDoes) {
  const LengthCase& c = GetParam();
  // This fixture does not derive from LogTest, so each case installs its own fake platform, whose
  // counting rules the check then follows.
  fake::ScopedFakePlatform platform;
  platform.state().countsUtf16 = c.countsUtf16;
  platform.state().maxPathLength = c.countsUtf16 ? 259 : 0;
  const IndexCheck check = CheckInstanceIndex(c.index.c_str(), c.folder.c_str());
  // Compared as numbers so that a failure prints readable values without a printer for the enum.
  EXPECT_EQ(static_cast<int>(check.refusal), static_cast<int>(c.refusal));
  char description[128];
  DescribeIndexCheck(check, description, sizeof(description));
  // The description is empty exactly when the index is accepted, so a caller can tell from the
  // text whether there is something to report.
  EXPECT_EQ(description[0] == '\0', c.refusal == IndexRefusal::kNone) << description;
}

const std::string kHan = "\xE6\x97\xA5";        // one UTF-16 unit, three bytes
const std::string kEmoji = "\xF0\x9F\x98\x80";  // two UTF-16 units, four bytes
// With 2 characters of folder, an index of 248 still gives a path of 2 + 9 + 248 = 259, which is
// allowed, while the name reaches 256. The name limit is thus the one that refuses it.
const std::string kShortFolder = "C:";          // leaves the whole name its 255 units
const std::string kFolder200(200, 'f');         // leaves 259 - 200 - 9 = 50 for the index

// SurrogatePairsAtTheLimit has 123 * 2 + 1 = 247 units, and 124 pairs make 248, one too many. In
// bytes, 82 * 3 + 1 = 247 fits and 83 * 3 = 249 does not. HanFolder counts as 200 units although
// it has 600 bytes. CharacterBeforeLength breaks two rules, and the barred character is the one
// reported.
INSTANTIATE_TEST_SUITE_P(
    Limits, IndexLengthTest,
    testing::Values(
        LengthCase{"NameAtTheLimit", kShortFolder, std::string(247, 'i'), true,
                   IndexRefusal::kNone},
        LengthCase{"NamePastTheLimit", kShortFolder, std::string(248, 'i'), true,
                   IndexRefusal::kNameTooLong},
        LengthCase{"HanNameAtTheLimit", kShortFolder, Repeat(kHan, 247), true, IndexRefusal::kNone},
        LengthCase{"HanNamePastTheLimit", kShortFolder, Repeat(kHan, 248), true,
                   IndexRefusal::kNameTooLong},
        LengthCase{"SurrogatePairsAtTheLimit", kShortFolder, Repeat(kEmoji, 123) + "i", true,
                   IndexRefusal::kNone},
        LengthCase{"SurrogatePairsPastTheLimit", kShortFolder, Repeat(kEmoji, 124), true,
                   IndexRefusal::kNameTooLong},
        LengthCase{"PathAtTheLimit", kFolder200, std::string(50, 'i'), true, IndexRefusal::kNone},
        LengthCase{"PathPastTheLimit", kFolder200, std::string(51, 'i'), true,
                   IndexRefusal::kPathTooLong},
        LengthCase{"HanFolderPathAtTheLimit", Repeat(kHan, 200), std::string(50, 'i'), true,
                   IndexRefusal::kNone},
        LengthCase{"HanFolderPathPastTheLimit", Repeat(kHan, 200), std::string(51, 'i'), true,
                   IndexRefusal::kPathTooLong},
        LengthCase{"BytesNameAtTheLimit", kShortFolder, std::string(247, 'i'), false,
                   IndexRefusal::kNone},
        LengthCase{"BytesNamePastTheLimit", kShortFolder, std::string(248, 'i'), false,
                   IndexRefusal::kNameTooLong},
        LengthCase{"BytesHanNameAtTheLimit", kShortFolder, Repeat(kHan, 82) + "i", false,
                   IndexRefusal::kNone},
        LengthCase{"BytesHanNamePastTheLimit", kShortFolder, Repeat(kHan, 83), false,
                   IndexRefusal::kNameTooLong},
        LengthCase{"BytesNoWholePathLimit", std::string(2000, 'f'), std::string(247, 'i'), false,
                   IndexRefusal::kNone},
        LengthCase{"CharacterBeforeLength", kShortFolder, std::string(300, 'i') + ":", true,
                   IndexRefusal::kBarredCharacter}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

// Dots alone are fine, since the name around them turns ".." into "gpu-...txt", which stays in the
// folder. Bytes from 0x80 up are accepted; where char is signed they are negative, and a plain
// comparison with the control range would refuse them.
TEST(IsUsableInstanceIndex, RefusesWhatCouldLeaveTheFolderOrNameSomethingElse) {
  for (const char* usable :
       {"", "2", "07", "a b", "..", ".", "x.y", "-_+=,;'[]{}()!@#$%^&~`", "\x80\xE9\xFF"})
    EXPECT_TRUE(IsUsableInstanceIndex(usable)) << usable;
  // Separators could lead to another folder, a colon names a drive or a stream, and the others are
  // wildcards, reserved characters or control characters. One of them anywhere in the text is
  // enough, as in "2\r".
  for (const char* hostile : {"\\", "/", ":", "*", "?", "\"", "<", ">", "|", "a\\b", "..\\..",
                              "../x", "C:", "x:$DATA", "\x01", "\t", "\x1f", "\x7f", "2\r"})
    EXPECT_FALSE(IsUsableInstanceIndex(hostile)) << testing::PrintToString(hostile);
}

}  // namespace
}  // namespace zn::log
