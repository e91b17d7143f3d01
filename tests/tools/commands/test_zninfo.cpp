// test_zninfo.cpp - zninfo run as support people run it: in a process of its
// own, loading the real library, against a prepared maker folder.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "log/log_file.h"
#include "platform/platform.h"
#include "tools/host/file_users.h"
#include "zninfo/output/json_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zn::test {
namespace {

using nlohmann::json;

// One finished run of the program. Tests ask for values by pointer, and a path that is missing, or
// a report that is not an object, yields null, so an expectation fails with a readable value.
// Asking that null for a std::string makes nlohmann throw, which gtest also counts as a failure.
struct ZninfoRun {
  int exitCode;
  std::string output;
  json report;  // discarded (is_discarded()) unless the output is one JSON object
  // The value at a JSON pointer ("/log/index/used"), null when missing.
  const json& operator[](const char* pointer) const {
    // Static because the operator returns a reference: a local null would be gone before the
    // caller compares it. For a path that exists, the reference points into this run's report and
    // is valid no longer than the run itself.
    static const json kMissing;
    const json::json_pointer at(pointer);
    // The contains test must come first, since at() throws on a path that does not exist.
    return report.is_object() && report.contains(at) ? report.at(at) : kMissing;
  }
};

// Starts the program once in the prepared home and waits for its result. Text runs go through here
// as well; their output does not parse as JSON, so their report is simply discarded and the tests
// read the output instead.
ZninfoRun Zninfo(const TestHome& home, const std::vector<std::string>& args,
                 const Environment& environment = {}) {
  const ProbeResult result = home.RunProgram("zninfo", args, environment);
  // The last argument turns parse exceptions off: bad JSON gives a discarded value rather than
  // ending the test here, so the caller can print the raw output in its own assertion.
  return {result.exitCode, result.output, json::parse(result.output, nullptr, false)};
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The length is compared first because the subtraction is unsigned: a text of 3 characters and
  // an end of 8 would give a huge position, and compare() throws for a position past the end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An unset variable: the harness removes a variable given an empty value.
const Environment kNoIndex = {{"zn_index", ""}};

// Follows three settings and an index through to the report: gpu.trace_error becomes level 2,
// gpu.version=2 becomes gpuVersion 2, and zn_index 7 becomes the file name gpu-7.txt. The setting
// that is not written, the console, must stay off.
TEST(Status, ReportsWhatTheLoadedLibraryHolds) {
  TestHome home;
  home.WriteSettings("gpu.trace_error\ngpu.version=2\ngpu.fps\n");
  const ZninfoRun run = Zninfo(home, {"--json"}, {{"zn_index", "7"}});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
#if defined(_WIN32)
  EXPECT_TRUE(EndsWith(run["/library"].get<std::string>(), "\\znutils.dll")) << run["/library"];
#else
  EXPECT_TRUE(EndsWith(run["/library"].get<std::string>(), "/libznutils.so.1")) << run["/library"];
#endif
  EXPECT_EQ(run["/makerFolder/exists"], true);
  EXPECT_EQ(run["/settingsFile/found"], true);
  EXPECT_EQ(run["/settingsFile/state"], "read");
  EXPECT_EQ(run["/settingsFile/warningCount"], 0);
  EXPECT_EQ(run["/config/traceLevel"], 2);
  EXPECT_EQ(run["/config/traceLevelName"], "TRACE_ERROR");
  EXPECT_EQ(run["/config/gpuVersion"], 2);
  EXPECT_EQ(run["/config/fps"], true);
  EXPECT_EQ(run["/config/console"], false);
  EXPECT_EQ(run["/log/enabled"], true);
  EXPECT_EQ(run["/log/index/used"], true);
  EXPECT_TRUE(EndsWith(run["/log/file/path"].get<std::string>(), "gpu-7.txt"));
  // Logging is on and the index is accepted, yet the file must not exist: asking for the status
  // does not create the log file it describes.
  EXPECT_EQ(run["/log/file/exists"], false);
  EXPECT_EQ(run["/system/oneSecondInMs"], 1000);
  EXPECT_NE(run["/system/windowsVersion/major"], 0);
  // The forced version's notice is data, not a prefix of the output.
  EXPECT_EQ(run["/notices"], json::array({"force gpu verison=2!"}));
}

// No settings are written, so the maker folder does not exist. That is a normal state and not an
// error: the exit status stays 0, the settings file counts as absent and the log file name has an
// empty index.
TEST(Status, WithoutMakerFolderSaysSo) {
  TestHome home;
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run["/makerFolder/exists"], false);
  EXPECT_EQ(run["/settingsFile/found"], false);
  EXPECT_EQ(run["/settingsFile/state"], "absent");
  EXPECT_EQ(run["/config/traceLevel"], 0);
  EXPECT_EQ(run["/log/enabled"], false);
  EXPECT_EQ(run["/log/index/set"], false);
  EXPECT_TRUE(EndsWith(run["/log/file/path"].get<std::string>(), "gpu-.txt"));
  EXPECT_EQ(run["/notices"], json::array());
  EXPECT_EQ(run["/log/writable/ok"], false);
  // Not even a forced line can be written, and nothing makes the log folder.
  const ZninfoRun text = Zninfo(home, {}, kNoIndex);
  EXPECT_TRUE(Contains(text.output,
                       "off, and no line can be written at all, not even a forced "
                       "one: the maker folder "))
      << text.output;
  EXPECT_FALSE(Contains(text.output, "only forced lines are written")) << text.output;
  EXPECT_FALSE(Contains(text.output, "made by the first log line")) << text.output;
}

#if !defined(_WIN32)
// Root writes into a folder whatever its mode, but not into an immutable
// one: that stands for a folder the library may not write. The status says
// so, with the system's reason, where it said "lines go to the log file".
TEST(Status, SaysWhenTheLogFolderCannotBeWritten) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  // The log folder has to exist before it is made immutable; the flag then stops new files from
  // being made in it, which is how the log file comes to be impossible to create.
  std::filesystem::create_directories(home.logFolder());
  const std::string folder = home.logFolder().string();
  // A nonzero result means the flag was not set. The folder would then be writable and the
  // expectations below would not apply, so the test is skipped rather than failed.
  if (system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i is not possible here (it needs CAP_LINUX_IMMUTABLE and ext4 or "
                    "the like)";
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  const ZninfoRun text = Zninfo(home, {}, kNoIndex);
  // The empty DISPLAY removes the variable for this run, so the report is made without an X
  // display.
  const ZninfoRun report = Zninfo(home, {"--json", "report"}, {{"zn_index", ""}, {"DISPLAY", ""}});
  // The library really cannot: its line is lost.
  const ProbeResult logged = home.RunProbe({"log-write", "-", "0", "1", "t", "m"}, kNoIndex);
  // The flag is taken off before the first expectation. Everything that needs the immutable folder
  // is collected above into variables, because a folder left immutable cannot be deleted, even by
  // root. Keep new assertions that can leave the test below this line.
  system(("chattr -i '" + folder + "'").c_str());
  // The probe ends normally although its line is lost: a log file that cannot be made does not
  // fail the program that logs.
  EXPECT_EQ(logged.exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(home.logFolder() / "gpu-.txt"));
  EXPECT_EQ(run["/log/writable/ok"], false) << run.output;
  EXPECT_EQ(run["/log/writable/why"], "Operation not permitted") << run.output;
  EXPECT_TRUE(Contains(text.output,
                       "on, but no line can be written: the log file cannot be made "
                       "in "))
      << text.output;
  // Binding a reference is fine here because report is a named variable that outlives it. The
  // warning must be the first headline line, ahead of the rest.
  const json& first = report["/headline/lines/0"];
  EXPECT_EQ(first["warning"], true) << report.output;
  EXPECT_TRUE(
      Contains(first["text"].get<std::string>(),
               "but the library cannot write its log file: the log file cannot be made in "))
      << first;
  EXPECT_TRUE(Contains(report.output, "No log file, and none can be made")) << report.output;
}
#endif

#if defined(_WIN32)
// The library opens its log file for writing, which a read-only file
// refuses: the status says so, with the system's reason.
TEST(Status, SaysWhenTheLogFileIsReadOnly) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::filesystem::path file = home.logFolder() / "gpu-.txt";
  WriteFileBytes(file, "earlier\r\n");
  // Set after the file has its contents, since a read-only file would refuse them.
  ASSERT_TRUE(SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine keeps the attribute as the Unix mode, which root writes through:
  // there the library's own open shows nothing.
  const HANDLE writer = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Records whether this system really refuses a writer. The handle is closed at once, so that the
  // runs below do not meet a file held by the test itself.
  const bool writableAnyway = writer != INVALID_HANDLE_VALUE;
  if (writableAnyway) CloseHandle(writer);
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  // The library really cannot: its line is lost.
  const ProbeResult logged = home.RunProbe({"log-write", "-", "0", "1", "t", "m"}, kNoIndex);
  // The attribute is cleared before the expectations, since Windows does not delete a read-only
  // file.
  SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(logged.exitCode, 0);
  // Unchanged contents are expected just where the trial open was refused. Where it succeeded, the
  // library's line may reach the file as well. The status must report the file as not writable in
  // both cases.
  if (!writableAnyway) EXPECT_EQ(ReadFileBytes(file), "earlier\r\n");
  EXPECT_EQ(run["/log/writable/ok"], false) << run.output;
  EXPECT_TRUE(Contains(run["/log/writable/problem"].dump(), "cannot be written")) << run.output;
  EXPECT_TRUE(run["/log/writable/why"].is_string() && run["/log/writable/why"] != "") << run.output;
}
#endif

// Parameterized by an index value that must be refused. Two groups use it: characters that may not
// stand in the name, and indexes that make the name or the path too long.
class RefusedIndex : public testing::TestWithParam<std::string> {};

// The refusal is the library's own check's, word for word.
TEST_P(RefusedIndex, IsReportedWithTheLibrarysReasonAndTreatedAsUnset) {
  const std::string& index = GetParam();
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ZninfoRun run = Zninfo(home, {"--json"}, {{"zn_index", index}});
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  // The folder comes from the program's own report, so that the check made in this process sees
  // the same path. For the length cases the verdict can depend on how long that folder is.
  const std::string folder = run["/log/folder/path"].get<std::string>();
  const log::IndexCheck check = log::CheckInstanceIndex(index.c_str(), folder.c_str());
  // Guards the test itself: a parameter that is not refused would leave no reason to compare with.
  ASSERT_NE(check.refusal, log::IndexRefusal::kNone);
  char reason[256];
  log::DescribeIndexCheck(check, reason, sizeof(reason));
  // A refused index is still reported as set, but not as used, and the file name falls back to
  // gpu-.txt, the same as with no index.
  EXPECT_EQ(run["/log/index/set"], true);
  EXPECT_EQ(run["/log/index/used"], false);
  EXPECT_EQ(run["/log/index/refusal"], reason);
  EXPECT_TRUE(EndsWith(run["/log/file/path"].get<std::string>(), "gpu-.txt"));

  const ZninfoRun text = Zninfo(home, {}, {{"zn_index", index}});
  EXPECT_TRUE(Contains(text.output, std::string("refused: it ") + reason)) << text.output;
}

// Short case names for ctest: the character that is refused, or the length.
std::string RefusalName(const testing::TestParamInfo<std::string>& info) {
  static const std::pair<char, const char*> kCharacters[] = {
      {'/', "Slash"}, {':', "Colon"}, {'\t', "Tab"}, {'|', "Bar"}};
  for (const auto& [character, name] : kCharacters)
    if (info.param.find(character) != std::string::npos) return name;
  return "Length" + std::to_string(info.param.size());
}
INSTANTIATE_TEST_SUITE_P(Characters, RefusedIndex, testing::Values("a/b", "c:x", "a\tb", "x|y"),
                         RefusalName);
// "gpu-<index>.txt" longer than a name may be; on Windows also a name that
// fits but makes the whole path longer than 259 characters.
std::vector<std::string> TooLongIndexes() {
  // With "gpu-" and ".txt" around it, the 300-character index makes a name of 308 characters,
  // above the 255 that common file systems allow.
  std::vector<std::string> indexes = {std::string(300, 'n')};
  // Added where the platform reports a path limit. The name has 4 + 240 + 4 = 248 characters and
  // fits by itself, but with a folder part of 12 characters or more the path passes 259. The two
  // lengths must differ, or their case names would collide.
  if (platform::MaxPathLength() != 0) indexes.emplace_back(240, 'p');
  return indexes;
}
INSTANTIATE_TEST_SUITE_P(Lengths, RefusedIndex, testing::ValuesIn(TooLongIndexes()), RefusalName);

struct SizeCase {
  const char* name;
  size_t size;
  bool emptied;
};

// Gtest finds this by argument-dependent lookup, so it must stay in the namespace of the type.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class LogFileSize : public testing::TestWithParam<SizeCase> {};

TEST_P(LogFileSize, TellsWhetherTheNextStartEmptiesIt) {
  const SizeCase& c = GetParam();
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  // The name has an empty index because the run below removes zn_index; with another index the
  // program would look at a different file and find no size.
  WriteFileBytes(home.logFolder() / "gpu-.txt", std::string(c.size, 'x'));
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  EXPECT_EQ(run["/log/folder/exists"], true);
  EXPECT_EQ(run["/log/file/size"], c.size);
  EXPECT_EQ(run["/log/emptiedAtNextStart"], c.emptied);
  // False is a real answer that nobody holds the file; null means that this system cannot tell.
  // The two must not be mixed up.
  EXPECT_EQ(run["/log/file/heldByAnotherProcess"], SystemListsFileUsers() ? json(false) : json());
}

// The limit itself is still kept: 1048576 bytes (1024 * 1024) are not emptied at the next start,
// one byte more is.
INSTANTIATE_TEST_SUITE_P(Sizes, LogFileSize,
                         testing::Values(SizeCase{"AtTheLimit", 1048576, false},
                                         SizeCase{"AboveTheLimit", 1048577, true}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return info.param.name;
                         });

// Another process with the same index holds the log file: this one will log
// nothing, and the status says so.
TEST(Status, SaysWhenAnotherProcessHoldsTheLogFile) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::string file = (home.logFolder() / "gpu-7.txt").string();
  WriteFileBytes(file, "earlier lines\r\n");
  // The test process plays the other process. It opens the file through the library's own platform
  // layer, so the file is held the way the library holds it.
  const platform::FileHandle held =
      platform::OpenForWriting(file.c_str(), platform::OpenMode::kOpenAlways);
  ASSERT_NE(held, platform::kInvalidFile);
  const ZninfoRun run = Zninfo(home, {"--json"}, {{"zn_index", "7"}});
  const ZninfoRun text = Zninfo(home, {}, {{"zn_index", "7"}});
  // Both runs above need the file held, and the next one needs it released, so the order of these
  // calls is the test.
  platform::CloseFile(held);
  const ZninfoRun released = Zninfo(home, {"--json"}, {{"zn_index", "7"}});
#if defined(_WIN32)
  const bool named = SystemListsFileUsers();  // Windows names the process, not how it opened it
#else
  const bool named = false;
#endif
  // Three outcomes, depending on what the system can tell: a list of processes without how they
  // opened the file, a definite yes, or nothing. In the first and the last the JSON value is null
  // while the file is held, and the text names the holder as unknown.
  if (named) {
    EXPECT_EQ(run["/log/file/heldByAnotherProcess"], json()) << run.output;
    EXPECT_TRUE(Contains(text.output, "holder unknown (open in: zn_tools_tests.exe ("))
        << text.output;
    EXPECT_EQ(released["/log/file/heldByAnotherProcess"], false) << released.output;
  } else if (SystemListsFileUsers()) {
    EXPECT_EQ(run["/log/file/heldByAnotherProcess"], true) << run.output;
    EXPECT_TRUE(Contains(text.output, "held by another process")) << text.output;
    EXPECT_TRUE(Contains(text.output, "this process will log nothing")) << text.output;
    EXPECT_EQ(released["/log/file/heldByAnotherProcess"], false) << released.output;
  } else {
    // Said so, rather than guessed.
    EXPECT_EQ(run["/log/file/heldByAnotherProcess"], json()) << run.output;
    EXPECT_TRUE(Contains(text.output, "in use             holder unknown (")) << text.output;
    EXPECT_EQ(released["/log/file/heldByAnotherProcess"], json()) << released.output;
  }
  EXPECT_EQ(ReadFileBytes(file), "earlier lines\r\n");  // looked at, never changed
}

// --- The settings file's states: status and check agree ------------------

struct StateCase {
  const char* name;
  std::function<void(const TestHome&)> make;
  const char* state;
  const char* reason;  // null when read or absent
  int exitCode;        // of both status and check
  const char* text;    // part of check's text
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Widens each ASCII character to two bytes by adding a zero byte before it (big-endian) or after
// it (little-endian). For example, "g" becomes 67 00 in little-endian order, preceded once by FF
// FE when the mark is asked for. Characters above 127 would come out wrong.
std::string Utf16(const std::string& ascii, bool bigEndian, bool byteOrderMark) {
  std::string bytes = byteOrderMark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char c : ascii) {
    if (bigEndian) bytes += '\0';
    bytes += c;
    if (!bigEndian) bytes += '\0';
  }
  return bytes;
}

void Settings(const TestHome& home, const std::string& bytes) { home.WriteSettings(bytes); }

#if defined(_WIN32)
// Shared between Unreadable, which opens the file, and ReleaseHeldFiles, which closes it. It has
// to stay open while the program runs, so it cannot be local to the function that makes the state.
HANDLE g_held = INVALID_HANDLE_VALUE;
// Held open without sharing, as an editor or a backup tool may hold it.
void Unreadable(const TestHome& home) {
  home.WriteSettings("gpu.info\n");
  // The sharing argument 0 makes other opens of the file fail until this handle is closed.
  g_held = CreateFileW((home.makerFolder() / "debug.txt").wstring().c_str(), GENERIC_READ, 0,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}
void ReleaseHeldFiles() {
  // The handle is reset after closing, so a call for a state that holds nothing, or a second call,
  // does nothing.
  if (g_held != INVALID_HANDLE_VALUE) CloseHandle(g_held), g_held = INVALID_HANDLE_VALUE;
}
const char kUnreadableText[] = "cannot be read: ";
#else
void ReleaseHeldFiles() {}
// Root reads any file, but no one reads through a symbolic link to itself.
void Unreadable(const TestHome& home) {
  // Written for the sake of the maker folder, which the link needs. The file itself is removed
  // again because a symbolic link cannot be made under a name that is taken.
  home.WriteSettings("");
  std::filesystem::remove(home.makerFolder() / "debug.txt");
  // The relative target is resolved from the link's own folder, so the link leads back to itself
  // and opening it fails with the error text expected below, even for root.
  std::filesystem::create_symlink("debug.txt", home.makerFolder() / "debug.txt");
}
const char kUnreadableText[] = "cannot be read: Too many levels of symbolic links";
#endif

class SettingsFileState : public testing::TestWithParam<StateCase> {};

// Runs status, check as JSON and check as text on the same file, then demands the same state,
// reason, warning count and exit status from them.
TEST_P(SettingsFileState, HasItsOwnWordingFieldAndExitStatus) {
  const StateCase& c = GetParam();
  TestHome home;
  c.make(home);
  const ZninfoRun status = Zninfo(home, {"--json"}, kNoIndex);
  const ZninfoRun check = Zninfo(home, {"--json", "check"}, kNoIndex);
  const ZninfoRun text = Zninfo(home, {"check"}, kNoIndex);
  ASSERT_FALSE(status.report.is_discarded()) << status.output;
  ASSERT_FALSE(check.report.is_discarded()) << check.output;
  EXPECT_EQ(status["/settingsFile/state"], c.state) << status.output;
  EXPECT_EQ(check["/state"], c.state);
  // Turns a null pointer into JSON null, so that a state without a reason is compared like the
  // others: the field must then be null or missing.
  const json reason = c.reason != nullptr ? json(c.reason) : json();
  EXPECT_EQ(status["/settingsFile/reason"], reason);
  EXPECT_EQ(check["/reason"], reason);
  EXPECT_EQ(status.exitCode, c.exitCode);
  EXPECT_EQ(check.exitCode, c.exitCode);
  EXPECT_EQ(text.exitCode, c.exitCode);
  EXPECT_TRUE(Contains(text.output, c.text)) << text.output;
  EXPECT_EQ(status["/settingsFile/warningCount"], check["/warningCount"]);
  // The file is let go after the three runs, which must all meet it in the same state.
  ReleaseHeldFiles();
}

// The sizes in the texts are those of the bytes written. The too-large file, for example, has 9
// bytes of "gpu.info" with its newline and 65536 of filler, 65545 together. The UTF-16 cases cover
// both byte orders, with and without a mark, because a file without one has to be recognized from
// its contents.
INSTANTIATE_TEST_SUITE_P(
    States, SettingsFileState,
    testing::Values(
        StateCase{"Absent", [](const TestHome&) {}, "absent", nullptr, 0, "every setting is off"},
        StateCase{"ReadCleanly", [](const TestHome& h) { Settings(h, "gpu.info\n"); }, "read",
                  nullptr, 0, "No warnings."},
        StateCase{"ReadWithWarnings",
                  [](const TestHome& h) { Settings(h, "gpu.trace_al\ngpu.fsp\n"); }, "read",
                  nullptr, 1, "2 warnings."},
        StateCase{"Folder",
                  [](const TestHome& h) {
                    std::filesystem::create_directories(h.makerFolder() / "debug.txt");
                  },
                  "not-read", "folder", 2, "it is a folder"},
        StateCase{"Unreadable", Unreadable, "not-read", "unreadable", 2, kUnreadableText},
        StateCase{"TooLarge",
                  [](const TestHome& h) { Settings(h, "gpu.info\n" + std::string(65536, '#')); },
                  "not-read", "too-large", 2, "it is 65545 bytes long"},
        StateCase{"Utf16LittleEndianWithMark",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\r\n", false, true)); },
                  "not-read", "utf-16", 2,
                  "UTF-16 (little-endian, with a byte-order mark), which the library cannot "
                  "read; \"zninfo fix\" saves it as UTF-8"},
        StateCase{"Utf16LittleEndian",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\r\n", false, false)); },
                  "not-read", "utf-16", 2, "UTF-16 (little-endian, without a byte-order mark)"},
        StateCase{"Utf16BigEndianWithMark",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\n", true, true)); },
                  "not-read", "utf-16", 2, "UTF-16 (big-endian, with a byte-order mark)"},
        StateCase{"Utf16BigEndian",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\n", true, false)); },
                  "not-read", "utf-16", 2, "\"zninfo fix\" saves it as UTF-8"}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST(Status, CountsTheWarningsThatCheckGives) {
  TestHome home;
  home.WriteSettings("gpu.trace_al\ngpu.info\n");
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run["/settingsFile/warningCount"], 1);
  const ZninfoRun text = Zninfo(home, {}, kNoIndex);
  // The 22 bytes are 13 for the misspelled line and 9 for gpu.info, newlines included. One warning
  // is worded in the singular; the rewritten file below has two and checks the plural.
  EXPECT_TRUE(Contains(text.output, "read, 22 bytes, 1 warning (\"zninfo check\" explains it)"))
      << text.output;
  home.WriteSettings("gpu.trace_al\ngpu.fsp\n");
  EXPECT_TRUE(
      Contains(Zninfo(home, {}, kNoIndex).output, "2 warnings (\"zninfo check\" explains them)"));
}

// The file has Windows line ends, which must not become part of a key. The misspelled first line
// draws a warning but does not stop the second from taking effect, so the outcome is still level
// 1.
TEST(Check, CatchesATypoInTheLibrarysSettingsFile) {
  TestHome home;
  home.WriteSettings("gpu.trace_al\r\ngpu.info\r\n");
  const ZninfoRun text = Zninfo(home, {"check"});
  EXPECT_EQ(text.exitCode, 1) << text.output;
  EXPECT_TRUE(
      Contains(text.output, "unknown key \"gpu.trace_al\": did you mean \"gpu.trace_all\"?"))
      << text.output;

  const ZninfoRun run = Zninfo(home, {"--json", "check"});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  EXPECT_TRUE(EndsWith(run["/file"].get<std::string>(), "debug.txt"));
  EXPECT_EQ(run["/warningCount"], 1);
  EXPECT_EQ(run["/lines/0/warnings/0/code"], "unknown-key");
  EXPECT_EQ(run["/lines/1/effect"], "sets trace level 1 (TRACE_INFO)");
  EXPECT_EQ(run["/outcome/traceLevel"], 1);
}

TEST(Check, AFileNamedThatDoesNotExistExitsWithTwo) {
  TestHome home;
  home.WriteSettings("gpu.trace_all\n");
  WriteFileBytes(home.makerFolder() / "other.txt", "gpu.trace_all=0\n");
  // A named file that can be read but draws a warning gives 1, which keeps 2 for a file that could
  // not be checked.
  EXPECT_EQ(Zninfo(home, {"check", (home.makerFolder() / "other.txt").string()}).exitCode, 1);
  const ZninfoRun missing =
      Zninfo(home, {"--json", "check", (home.makerFolder() / "missing.txt").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing["/error"], "no such file");
}

// Bytes that are not UTF-8 are escaped into valid JSON and can be had back.
TEST(Check, WritesValidJsonForBytesThatAreNotUtf8) {
  TestHome home;
  home.WriteSettings("\xEF\xBB\xBFgpu.info\ngpu.\xFF\xC0\xAF\n");
  const ZninfoRun run = Zninfo(home, {"--json", "check"});
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  EXPECT_EQ(run["/lines/0/warnings/0/code"], "byte-order-mark");
  // Each invalid byte is written as the character U+F700 plus its value: FF becomes U+F7FF, which
  // is EF 9F BF in UTF-8, C0 becomes U+F7C0 and AF becomes U+F7AF. The mapping can be reversed,
  // which the next expectation shows.
  EXPECT_EQ(run["/lines/1/key"], "gpu.\xEF\x9F\xBF\xEF\x9F\x80\xEF\x9E\xAF");
  EXPECT_EQ(zninfo::RecoverBytes(run["/lines/1/key"].get<std::string>()), "gpu.\xFF\xC0\xAF");
}

// --- What the library prints is data of the report -------------------------

// With a console, under Wine the library's console can be read back only on
// a display; the test run with one (ZN_TEST_CONSOLE_READABLE) requires it.
bool ConsoleReadable() {
#if defined(_WIN32)
  return getenv("ZN_TEST_CONSOLE_READABLE") != nullptr;
#else
  return true;
#endif
}

class Notices : public testing::TestWithParam<std::vector<std::string>> {};

// Runs status, check and gpu with settings that make the library print and also open a console.
// The printed lines must arrive in the notices field in the order printed, whichever command is
// run.
TEST_P(Notices, AreReportedAsDataWhateverTheSettingsAskFor) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\ngpu.console\ngpu.disable_fence_sync\ngpu.info\n");
  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const ZninfoRun run = Zninfo(home, args, kNoIndex);
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  // The output has to start with the report: a notice printed ahead of it would be the first thing
  // a reader of the JSON meets.
  EXPECT_EQ(run.output.front(), '{') << run.output;
  const json& notices = run["/notices"];
  // Where the console cannot be read back, the program must say that notices were missed and
  // mention the console; there is then nothing more to compare. Where it can be read, this way out
  // is closed and the notices are required.
  if (run["/noticesMissed"].is_string() && !ConsoleReadable()) {
    EXPECT_TRUE(Contains(run["/noticesMissed"].get<std::string>(), "console")) << run.output;
    return;
  }
  // Must be an ASSERT: indexing a const JSON array past its end is undefined, so the test has to
  // stop before the next lines when there are fewer than two notices.
  ASSERT_GE(notices.size(), 2u) << run.output;
  EXPECT_EQ(notices[0], "force gpu verison=2!");
  EXPECT_EQ(notices[1], "disable_fence_sync!");
  EXPECT_FALSE(run["/noticesMissed"].is_string()) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Commands, Notices,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"check"},
                                         std::vector<std::string>{"gpu", "Intel", "r", "4.5"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& info) {
                           return info.param.empty() ? std::string("status") : info.param[0];
                         });

// The suite name is shared with the parameterized class above without a clash, because those cases
// are registered under the prefix Commands.
TEST(Notices, TheTextReportIsWholeAndShowsThemApart) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\ngpu.console\ngpu.info\n");
  const ZninfoRun run = Zninfo(home, {}, kNoIndex);
  // Searching backwards from position 0 can match just at the start, so this asks whether the
  // output begins with the program's name and nothing was printed before it.
  EXPECT_EQ(run.output.rfind("zninfo ", 0), 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "\nSystem\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "  counter ")) << run.output;
  if (ConsoleReadable())
    EXPECT_TRUE(Contains(run.output,
                         "\nPrinted by the library (not part of this report)\n"
                         "  force gpu verison=2!\n"))
        << run.output;
}

// The forced version serves as a detector: loading the library with this setting prints a notice,
// so output without "force gpu" shows that help and version were answered without it.
TEST(Notices, HelpAndVersionDoNotLoadTheLibrary) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {"check", "--help"}, {"gpu", "--help"}}) {
    const ZninfoRun run = Zninfo(home, args);
    EXPECT_EQ(run.exitCode, 0) << args[0];
    EXPECT_FALSE(Contains(run.output, "force gpu")) << run.output;
    EXPECT_FALSE(run.output.empty());
  }
  EXPECT_EQ(Zninfo(home, {"--version"}).output.rfind("zninfo 1.", 0), 0u);
  EXPECT_TRUE(Contains(Zninfo(home, {"check", "--help"}).output, "FILE"));
}

// --- gpu ------------------------------------------------------------------

struct GpuCase {
  const char* name;
  const char* vendor;
  const char* version;
  const char* cardType;
  int major;
  int minor;
};

void PrintTo(const GpuCase& c, std::ostream* os) { *os << c.name; }

class GpuTexts : public testing::TestWithParam<GpuCase> {};

// The vendor, renderer and version are passed as arguments, so the result does not depend on the
// graphics card of the machine, and the source field must say so.
TEST_P(GpuTexts, AreClassifiedByTheLibrary) {
  const GpuCase& c = GetParam();
  TestHome home;
  const ZninfoRun run = Zninfo(home, {"--json", "gpu", c.vendor, "some renderer", c.version});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run["/source"], "arguments");
  EXPECT_EQ(run["/vendor"], c.vendor);
  EXPECT_EQ(run["/cardType"], c.cardType);
  EXPECT_EQ(run["/openGLVersion/major"], c.major);
  EXPECT_EQ(run["/openGLVersion/minor"], c.minor);
}

// The Mesa case covers the fallback: a vendor that is not recognized is GRAPH_CARD_UNKNOWN, and a
// version text that begins with words instead of a number is reported as 0.0.
INSTANTIATE_TEST_SUITE_P(
    Drivers, GpuTexts,
    testing::Values(GpuCase{"Intel", "Intel", "4.6.0 Build 26", "GRAPH_CARD_INTEL", 4, 6},
                    GpuCase{"Nvidia", "NVIDIA Corporation", "4.6.0 NVIDIA 535", "GRAPH_CARD_NVIDIA",
                            4, 6},
                    GpuCase{"Ati", "ATI Technologies Inc.", "3.3", "GRAPH_CARD_AMD", 3, 3},
                    GpuCase{"Mesa", "Mesa/X.org", "OpenGL ES 3.2", "GRAPH_CARD_UNKNOWN", 0, 0}),
    [](const testing::TestParamInfo<GpuCase>& info) { return info.param.name; });

// To zninfo's own log file: the application's ("gpu-.txt" here) is not made.
TEST(Gpu, TheLibraryLogsTheVersionItWasGivenToZninfosOwnLog) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ZninfoRun run = Zninfo(home, {"gpu", "Intel", "r", "4.5"}, kNoIndex);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The whole file is compared, so exactly one line, ended by CR LF, may have been written.
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-zninfo.txt"),
            "unknown  window raw opengl version 4.5\r\n");
  EXPECT_FALSE(std::filesystem::exists(home.logFolder() / "gpu-.txt"));
  EXPECT_TRUE(Contains(run.output, "zninfo's own log file")) << run.output;
  // An application that is itself started as "zninfo" (in any letter case,
  // which Windows does not tell apart) keeps its log too.
  const ZninfoRun named = Zninfo(home, {"gpu", "Intel", "r", "4.6"}, {{"zn_index", "ZNinfo"}});
  ASSERT_EQ(named.exitCode, 0) << named.output;
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-zninfo.txt"),
            "unknown  window raw opengl version 4.5\r\n");
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-zninfo-own.txt"),
            "unknown  window raw opengl version 4.6\r\n");
}

TEST(Usage, AWrongCommandLineExitsWithTwo) {
  TestHome home;
  EXPECT_EQ(Zninfo(home, {"frobnicate"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"--frobnicate"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"gpu", "only-a-vendor"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"check", "a", "b"}).exitCode, 2);
  // Options of zninfo after the command's name too.
  EXPECT_EQ(Zninfo(home, {"gpu", "--json", "a", "b", "4.1"})["/openGLVersion/major"], 4);
}

// --- --redact ----------------------------------------------------------------

void Strings(const json& value, std::vector<std::string>* strings) {
  if (value.is_string()) strings->push_back(value.get<std::string>());
  if (value.is_structured())
    for (const json& item : value) Strings(item, strings);
}

// The error that the page cannot be written comes after the report is
// redacted, and names the page's folder, in the profile.
TEST(Report, RedactsTheErrorAddedAtTheEnd) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
#if defined(_WIN32)
  const char* system = getenv("USERPROFILE");
  ASSERT_NE(system, nullptr);
  const std::string profile = system, separator = "\\";
  Environment environment = {{"DISPLAY", ""}};
#else
  // The made-up profile has a space and a letter of two UTF-8 bytes in its path, so redaction has
  // to match more than plain ASCII names.
  const std::string profile = (home.appData() / "J\xC3\xBCrgen Maria").string(), separator = "/";
  Environment environment = {{"DISPLAY", ""}, {"HOME", profile}, {"USER", "J\xC3\xBCrgen Maria"}};
#endif
  // The folder does not exist, so writing the page must fail, which gives the exit status 2 and
  // the error examined below.
  const std::string page = separator + "no-such-folder" + separator + "page.html";
  const ZninfoRun run =
      Zninfo(home, {"--json", "report", "--redact", "--html", profile + page}, environment);
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(run["/page"], "<profile>" + page) << run.output;
  const json& error = run["/error"];
  ASSERT_TRUE(error.is_string()) << run.output;
  // Just the beginning is compared: after the colon comes the system's reason, which is not fixed
  // here.
  EXPECT_EQ(error.get<std::string>().rfind("cannot write the page <profile>" + page + ": ", 0), 0u)
      << error;
  std::vector<std::string> strings;
  Strings(run.report, &strings);
  // Checks the strings of the whole report, not just the error, so a profile path left in any
  // other field fails as well.
  for (const std::string& text : strings) EXPECT_FALSE(Contains(text, profile)) << text;
}

}  // namespace
}  // namespace zn::test
