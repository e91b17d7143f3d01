// test_edit_without_a_file.cpp - "zninfo unset", "fix", "init" and "set"
// where there is no settings file, or no maker folder can be made: what is
// said, and that nothing is made.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

using Json = nlohmann::json;
using lf_output::JsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

// Nothing to take out or to mend: said so, and no maker folder is made for it.
TEST(EditWithoutAFile, UnsetAndFixChangeNothingAndMakeNoFolder) {
  TestHome home;
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--json", "unset", "gpu.fps"}, "there is no settings file, so no line sets gpu.fps"},
      {{"--json", "fix"}, "there is no settings file, so there is nothing to fix"},
  };
  for (const auto& [args, message] : cases) {
    const ZninfoResult run = Zninfo(home, args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(JsonOf(run)["status"], "unchanged") << run.output;
    EXPECT_EQ(JsonOf(run)["message"], message) << run.output;
    EXPECT_EQ(JsonOf(run)["outcome"]["traceLevel"], 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(home.makerFolder())) << args[1];
  }
}

// "set" says how many warnings the file it leaves holds, and who explains them.
TEST(EditWithoutAFile, TheTextOfAnEditCountsTheWarningsLeft) {
  TestHome home;
  home.WriteSettings("gpu.trace_al\n");
  const ZninfoResult run = Zninfo(home, {"set", "--force", "gpu.fsp"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "\n2 warnings: \"zninfo check\" explains them.\n"))
      << run.output;
  EXPECT_EQ(ReadFileBytes(home.makerFolder() / "debug.txt"), "gpu.trace_al\ngpu.fsp\n");
}

#if !defined(_WIN32)
// A maker folder below a file cannot be made: the system's reason, and nothing
// written.
TEST(EditWithoutAFile, AMakerFolderThatCannotBeMadeIsSaidWithTheSystemsReason) {
  TestHome home;
  const std::filesystem::path file = home.appData() / "config";
  WriteFileBytes(file, "a file\n");
  const Environment below = {{"XDG_CONFIG_HOME", file.string()}, {"zn_index", ""}};
  for (const char* command : {"init", "set"}) {
    std::vector<std::string> args = {"--json", command};
    if (std::string(command) == "set") args.push_back("gpu.info");
    const ZninfoResult run = Zninfo(home, args, below);
    EXPECT_EQ(run.exitCode, 2) << command << ": " << run.output;
    EXPECT_EQ(JsonOf(run)["status"], "failed") << command;
    EXPECT_EQ(JsonOf(run)["error"],
              "cannot create the folder " + (file / "Tessarin2").string() + ": Not a directory")
        << command;
  }
  EXPECT_EQ(ReadFileBytes(file), "a file\n");
}

// A link to a file that is not there: unset finds no line, changes nothing,
// and makes no file at the link's target.
TEST(EditWithoutAFile, UnsetThroughALinkThatNamesNothingChangesNothing) {
  TestHome home;
  std::filesystem::create_directories(home.makerFolder());
  const std::filesystem::path link = home.makerFolder() / "debug.txt";
  std::filesystem::create_symlink("settings.txt", link);
  const ZninfoResult run = Zninfo(home, {"--json", "unset", "gpu.fps"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(JsonOf(run)["status"], "unchanged") << run.output;
  EXPECT_EQ(JsonOf(run)["message"], "there is no settings file, so no line sets gpu.fps");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "settings.txt"));
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "settings.txt.lock"));
}
#endif

}  // namespace
}  // namespace zn::test
