// test_status_command.cpp - "zninfo" alone, as support people run it: in a
// process of its own, loading the real library, against a prepared maker
// folder: the library's configuration, its log file and instance index.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "harness.h"
#include "log/log_file.h"
#include "platform/platform.h"
#include "tools/commands/zninfo_run.h"
#include "tools/host/file_users.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zn::test {
namespace {

using Json = nlohmann::json;
using nlohmann::json;
using raw_output::Zninfo;
using raw_output::ZninfoRun;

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
  EXPECT_EQ(run["/log/file/exists"], false);
  EXPECT_EQ(run["/system/oneSecondInMs"], 1000);
  EXPECT_NE(run["/system/windowsVersion/major"], 0);
  // The forced version's notice is data, not a prefix of the output.
  EXPECT_EQ(run["/notices"], json::array({"force gpu verison=2!"}));
}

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
  std::filesystem::create_directories(home.logFolder());
  const std::string folder = home.logFolder().string();
  if (system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i is not possible here (it needs CAP_LINUX_IMMUTABLE and ext4 or "
                    "the like)";
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  const ZninfoRun text = Zninfo(home, {}, kNoIndex);
  const ZninfoRun report = Zninfo(home, {"--json", "report"}, {{"zn_index", ""}, {"DISPLAY", ""}});
  // The library really cannot: its line is lost.
  const ProbeResult logged = home.RunProbe({"log-write", "-", "0", "1", "t", "m"}, kNoIndex);
  system(("chattr -i '" + folder + "'").c_str());
  EXPECT_EQ(logged.exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(home.logFolder() / "gpu-.txt"));
  EXPECT_EQ(run["/log/writable/ok"], false) << run.output;
  EXPECT_EQ(run["/log/writable/why"], "Operation not permitted") << run.output;
  EXPECT_TRUE(Contains(text.output,
                       "on, but no line can be written: the log file cannot be made "
                       "in "))
      << text.output;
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
  ASSERT_TRUE(SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine keeps the attribute as the Unix mode, which root writes through:
  // there the library's own open shows nothing.
  const HANDLE writer = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool writableAnyway = writer != INVALID_HANDLE_VALUE;
  if (writableAnyway) CloseHandle(writer);
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  // The library really cannot: its line is lost.
  const ProbeResult logged = home.RunProbe({"log-write", "-", "0", "1", "t", "m"}, kNoIndex);
  SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(logged.exitCode, 0);
  if (!writableAnyway) EXPECT_EQ(ReadFileBytes(file), "earlier\r\n");
  EXPECT_EQ(run["/log/writable/ok"], false) << run.output;
  EXPECT_TRUE(Contains(run["/log/writable/problem"].dump(), "cannot be written")) << run.output;
  EXPECT_TRUE(run["/log/writable/why"].is_string() && run["/log/writable/why"] != "") << run.output;
}
#endif

class RefusedIndex : public testing::TestWithParam<std::string> {};

// The refusal is the library's own check's, word for word.
TEST_P(RefusedIndex, IsReportedWithTheLibrarysReasonAndTreatedAsUnset) {
  const std::string& index = GetParam();
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ZninfoRun run = Zninfo(home, {"--json"}, {{"zn_index", index}});
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  const std::string folder = run["/log/folder/path"].get<std::string>();
  const paths::IndexCheck check = paths::CheckInstanceIndex(index.c_str(), folder.c_str());
  ASSERT_NE(check.refusal, paths::IndexRefusal::kNone);
  char reason[256];
  paths::DescribeIndexCheck(check, reason, sizeof(reason));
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
  std::vector<std::string> indexes = {std::string(300, 'n')};
  if (platform::MaxPathLength() != 0) indexes.emplace_back(240, 'p');
  return indexes;
}
INSTANTIATE_TEST_SUITE_P(Lengths, RefusedIndex, testing::ValuesIn(TooLongIndexes()), RefusalName);

struct SizeCase {
  const char* name;
  size_t size;
  bool emptied;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class LogFileSize : public testing::TestWithParam<SizeCase> {};

TEST_P(LogFileSize, TellsWhetherTheNextStartEmptiesIt) {
  const SizeCase& c = GetParam();
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  WriteFileBytes(home.logFolder() / "gpu-.txt", std::string(c.size, 'x'));
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  EXPECT_EQ(run["/log/folder/exists"], true);
  EXPECT_EQ(run["/log/file/size"], c.size);
  EXPECT_EQ(run["/log/emptiedAtNextStart"], c.emptied);
  EXPECT_EQ(run["/log/file/heldByAnotherProcess"], SystemListsFileUsers() ? json(false) : json());
}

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
  const platform::FileHandle held =
      platform::OpenForWriting(file.c_str(), platform::OpenMode::kOpenAlways);
  ASSERT_NE(held, platform::kInvalidFile);
  const ZninfoRun run = Zninfo(home, {"--json"}, {{"zn_index", "7"}});
  const ZninfoRun text = Zninfo(home, {}, {{"zn_index", "7"}});
  platform::CloseFile(held);
  const ZninfoRun released = Zninfo(home, {"--json"}, {{"zn_index", "7"}});
#if defined(_WIN32)
  const bool named = SystemListsFileUsers();  // Windows names the process, not how it opened it
#else
  const bool named = false;
#endif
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

TEST(Status, CountsTheWarningsThatCheckGives) {
  TestHome home;
  home.WriteSettings("gpu.trace_al\ngpu.info\n");
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run["/settingsFile/warningCount"], 1);
  const ZninfoRun text = Zninfo(home, {}, kNoIndex);
  EXPECT_TRUE(Contains(text.output, "read, 22 bytes, 1 warning (\"zninfo check\" explains it)"))
      << text.output;
  home.WriteSettings("gpu.trace_al\ngpu.fsp\n");
  EXPECT_TRUE(
      Contains(Zninfo(home, {}, kNoIndex).output, "2 warnings (\"zninfo check\" explains them)"));
}

#ifdef _WIN32
// zninfo run with this process's own environment, which holds what no
// UTF-8 spells; its standard output.
std::string ZninfoInheritingTheEnvironment(const std::string& args) {
  // Its output goes to a file rather than a pipe: a program that zninfo's
  // system queries start under Wine (its desktop) may inherit the handle
  // and keep a pipe open long after zninfo has ended.
  wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"zni", 0, name) == 0)
    return "no output file";
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  const HANDLE out = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (out == INVALID_HANDLE_VALUE) return "no output file";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring commandLine =
      L"\"" + TestProgramPath("zninfo").wstring() + L"\" " + std::wstring(args.begin(), args.end());
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(out);
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  std::ifstream file(std::filesystem::path(name), std::ios::binary);
  std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  DeleteFileW(name);
  return started ? output : "not started";
}

// A lone surrogate in zn_index is no index the library can use: it logs to
// gpu-.txt, and zninfo says why rather than "not set".
TEST(SupportIndex, ALoneSurrogateIsSetButRefused) {
  TestHome home;
  home.WriteSettings("gpu.info\r\n");
  ASSERT_TRUE(SetEnvironmentVariableW(L"zn_index", L"a\xD800z"));
  const std::string json = ZninfoInheritingTheEnvironment("--json");
  const std::string text = ZninfoInheritingTheEnvironment("");
  SetEnvironmentVariableW(L"zn_index", nullptr);
  const Json status = Json::parse(json, nullptr, false);
  ASSERT_TRUE(status.is_object()) << json;
  EXPECT_EQ(status["log"]["index"]["set"], true);
  EXPECT_EQ(status["log"]["index"]["refusal"], "is not valid UTF-16");
  EXPECT_NE(status["log"]["file"]["path"].get<std::string>().find("gpu-.txt"), std::string::npos);
  EXPECT_NE(text.find("set, refused: it is not valid UTF-16"), std::string::npos) << text;
}
#endif

}  // namespace
}  // namespace zn::test
