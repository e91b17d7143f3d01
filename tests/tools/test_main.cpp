// test_main.cpp - zninfo's whole command line, run in processes of its own:
// a wrong one exits with 2 and, like help and version, is one JSON object
// under --json; what the library prints while loading is data of every
// report; and no command changes the application's log files.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/app_logs.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

// zninfo_run.h says how its two readers of zninfo's output differ; each test
// keeps the one it was written with.
namespace read_raw {

using nlohmann::json;
using raw_output::Zninfo;
using raw_output::ZninfoRun;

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

// Where the C runtime writes nothing into the library's console (the MSVC
// flavour's ucrtbase.dll under Wine 8), the run says why.
bool NoticesLost() { return getenv("ZN_CONSOLE_NOTICES_LOST") != nullptr; }

class Notices : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Notices, AreReportedAsDataWhateverTheSettingsAskFor) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\ngpu.console\ngpu.disable_fence_sync\ngpu.info\n");
  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const ZninfoRun run = Zninfo(home, args, kNoIndex);
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  EXPECT_EQ(run.output.front(), '{') << run.output;
  const json& notices = run["/notices"];
  if (run["/noticesMissed"].is_string() && (!ConsoleReadable() || NoticesLost())) {
    EXPECT_TRUE(Contains(run["/noticesMissed"].get<std::string>(), "console")) << run.output;
    return;
  }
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

TEST(Notices, TheTextReportIsWholeAndShowsThemApart) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\ngpu.console\ngpu.info\n");
  const ZninfoRun run = Zninfo(home, {}, kNoIndex);
  EXPECT_EQ(run.output.rfind("zninfo ", 0), 0u) << run.output;
  EXPECT_TRUE(Contains(run.output, "\nSystem\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "  counter ")) << run.output;
  if (ConsoleReadable() && NoticesLost())
    EXPECT_TRUE(Contains(run.output, "\nNote: the library printed into a console")) << run.output;
  else if (ConsoleReadable())
    EXPECT_TRUE(Contains(run.output,
                         "\nPrinted by the library (not part of this report)\n"
                         "  force gpu verison=2!\n"))
        << run.output;
}

// An option's help names what it takes as its own words do.
TEST(Usage, TheHelpNamesWhatAnOptionTakes) {
  TestHome home;
  const struct {
    std::vector<std::string> args;
    const char* option;
  } cases[] = {
      {{"report", "--help"}, "  --html FILE "},
      {{"log", "show", "--help"}, "  --tail N "},
  };
  for (const auto& c : cases) {
    const ZninfoRun run = Zninfo(home, c.args);
    EXPECT_TRUE(Contains(run.output, c.option)) << run.output;
  }
}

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

TEST(Usage, AWrongCommandLineExitsWithTwo) {
  TestHome home;
  EXPECT_EQ(Zninfo(home, {"frobnicate"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"--frobnicate"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"gpu", "only-a-vendor"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"check", "a", "b"}).exitCode, 2);
  // Options of zninfo after the command's name too.
  EXPECT_EQ(Zninfo(home, {"gpu", "--json", "a", "b", "4.1"})["/openGLVersion/major"], 4);
}

}  // namespace read_raw

namespace read_lf {

using Json = nlohmann::json;
using lf_output::OnlyJsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

TEST(Usage, EveryCommandLineErrorIsOneJsonObjectUnderJson) {
  TestHome home;
  for (const std::vector<std::string>& command : {std::vector<std::string>{"--json", "bogus"},
                                                  {"--json", "set"},
                                                  {"log", "show", "--tail", "x", "--json"},
                                                  {"--json", "gpu", "a"}}) {
    const ZninfoResult json = Zninfo(home, command);
    EXPECT_EQ(json.exitCode, 2) << command[1];
    const Json report = OnlyJsonOf(json);
    ASSERT_TRUE(report.is_object()) << command[1] << ": not one JSON object: " << json.output;
    EXPECT_FALSE(report.value("error", "").empty()) << json.output;
    // The members that every report has.
    EXPECT_TRUE(report.contains("library")) << json.output;
    EXPECT_TRUE(report.contains("notices") && report["notices"].is_array()) << json.output;
    // Refused before the library is loaded.
    EXPECT_EQ(report.value("library", Json("missing")), Json()) << json.output;

    // Without --json the words go to standard error, as before.
    std::vector<std::string> plain;
    for (const std::string& argument : command)
      if (argument != "--json") plain.push_back(argument);
    const ZninfoResult text = Zninfo(home, plain);
    EXPECT_EQ(text.exitCode, 2) << command[1];
    EXPECT_EQ(text.output, "") << command[1];
  }
  // After "--" it is an argument, not the option.
  const ZninfoResult quoted = Zninfo(home, {"bogus", "--", "--json"});
  EXPECT_EQ(quoted.exitCode, 2);
  EXPECT_EQ(quoted.output, "");
}

// A count that "log show" refuses is a wrong command line: the library is
// not loaded for it, so nothing it prints while loading is shown.
TEST(Usage, ACommandLineTheCommandRefusesLoadsNoLibrary) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\n");
  for (const char* count : {"0", "x", "-1", "99999999999999999999999"}) {
    const ZninfoResult run = Zninfo(home, {"--json", "log", "show", "--tail", count});
    EXPECT_EQ(run.exitCode, 2) << count;
    const Json report = OnlyJsonOf(run);
    ASSERT_TRUE(report.is_object()) << run.output;
    EXPECT_TRUE(report.value("error", "").find("--tail") != std::string::npos) << run.output;
    EXPECT_TRUE(report.contains("library") && report["library"].is_null()) << run.output;
    EXPECT_EQ(report.value("notices", Json()), Json::array())
        << "the library was loaded: " << run.output;
  }
}

TEST(Usage, HelpAndVersionAreOneJsonObjectUnderJson) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\n");
  const struct {
    std::vector<std::string> args;
    const char* member;
    const char* part;
  } cases[] = {
      {{"--json", "--help"}, "help", "fix"},
      {{"--help", "--json"}, "help", "unset"},
      {{"fix", "--help", "--json"}, "help", "byte-order mark"},
      {{"--json", "--version"}, "version", "1."},
      {{"--version", "--json"}, "version", "1."},
  };
  for (const auto& c : cases) {
    const ZninfoResult run = Zninfo(home, c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args[0] << " " << c.args[1];
    const Json report = OnlyJsonOf(run);
    ASSERT_TRUE(report.is_object()) << "not one JSON object: " << run.output;
    EXPECT_NE(report.value(c.member, "").find(c.part), std::string::npos) << run.output;
    EXPECT_TRUE(report.contains("library") && report["library"].is_null()) << run.output;
    EXPECT_EQ(report.value("notices", Json()), Json::array())
        << "the library was loaded: " << run.output;
  }
}

// Tracing on, a log above the limit (which a process that opens it empties)
// and one below it (which a process adds to): every command, with either
// file as the current one, leaves both byte for byte as they were. What the
// library logs inside zninfo goes to zninfo's own file.
TEST(SupportLog, NoCommandChangesTheApplicationsLogs) {
  TestHome home;
  home.WriteSettings("gpu.trace_all\n");
  std::filesystem::create_directories(home.logFolder());
  const std::string largeLog = ApplicationLog(1900000, "render");
  const std::string smallLog = ApplicationLog(500000, "unknown");
  WriteFileBytes(home.logFolder() / "gpu-.txt", largeLog);
  WriteFileBytes(home.logFolder() / "gpu-7.txt", smallLog);
  const std::string page = (home.makerFolder() / "page.html").string();
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"--json"},
      {"check"},
      {"gpu", "Intel", "r", "4.5"},
      {"--json", "gpu", "NVIDIA Corporation", "r", "4.6.0 NVIDIA"},
      {"gpu"},
      {"log"},
      {"--json", "log"},
      {"log", "show"},
      {"log", "show", "7", "--tail", "3"},
      {"--json", "log", "show", ""},
      {"report"},
      {"--json", "report"},
      {"report", "--html", page},
      {"set", "gpu.fps"},
      {"unset", "gpu.fps"},
      {"init"},
  };
  for (const char* index : {"", "7"}) {
    for (const std::vector<std::string>& args : commands) {
      std::string command = std::string("zn_index=") + index + " zninfo";
      for (const std::string& arg : args) command += " " + arg;
      Zninfo(home, args, {{"zn_index", index}, {"DISPLAY", ""}});
      ASSERT_TRUE(ReadFileBytes(home.logFolder() / "gpu-.txt") == largeLog)
          << command << " changed the log above the limit";
      ASSERT_TRUE(ReadFileBytes(home.logFolder() / "gpu-7.txt") == smallLog)
          << command << " changed the log below the limit";
    }
  }
  EXPECT_NE(ReadFileBytes(home.logFolder() / "gpu-zninfo.txt")
                .find("unknown  window raw opengl version 4.5\r\n"),
            std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home.logFolder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"gpu-.txt", "gpu-7.txt", "gpu-zninfo.txt"}));
}

}  // namespace read_lf

}  // namespace
}  // namespace zn::test
