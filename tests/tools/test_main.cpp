// test_main.cpp - zninfo's whole command line, run in processes of its own:
// a wrong one exits with 2, and what the library prints while loading is data
// of every report.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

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
  if (run["/noticesMissed"].is_string() && !ConsoleReadable()) {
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
  if (ConsoleReadable())
    EXPECT_TRUE(Contains(run.output,
                         "\nPrinted by the library (not part of this report)\n"
                         "  force gpu verison=2!\n"))
        << run.output;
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

}  // namespace
}  // namespace zn::test
