// test_long_paths.cpp - zninfo below a maker folder so deep that the
// library's paths in it do not fit: the library reads no settings file and
// writes no log there, and every command says which path does not fit,
// makes nothing, and never looks at a file of that name at the file
// system's root in its place.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

#if !defined(_WIN32)

using Json = nlohmann::json;
using lf_output::JsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

const std::string kSettingsTooLong = "the settings file's path does not fit in 1023 characters";

// A maker folder of `length` characters below the test's app-data folder,
// made for real (folders of a real system may be that deep), and the
// environment that points zninfo's library at it.
struct DeepMakerFolder {
  std::filesystem::path folder;
  Environment environment;

  DeepMakerFolder(const TestHome& home, size_t length) {
    std::string appData = home.appData().string();
    const size_t wanted = length - std::string("/Tessarin2").size();
    while (appData.size() < wanted) {
      size_t left = wanted - appData.size() - 1;  // after the separator
      if (left > 200) left = left - 200 < 2 ? 100 : 200;
      appData += "/" + std::string(left, 'd');
    }
    folder = std::filesystem::path(appData) / "Tessarin2";
    std::filesystem::create_directories(folder);
    environment = {{"XDG_CONFIG_HOME", appData}, {"zn_index", ""}};
  }
  bool Empty() const { return std::filesystem::is_empty(folder); }
};

// 1015 characters: the log folder's path just fits (1023), the settings
// file's and the log file's do not.
TEST(DeepMakerFolder, EveryEditSaysTheSettingsFileDoesNotFitAndMakesNothing) {
  TestHome home;
  const DeepMakerFolder deep(home, 1015);
  ASSERT_EQ(deep.folder.string().size(), 1015u);
  const std::vector<std::vector<std::string>> edits = {
      {"init"}, {"set", "gpu.trace_all"}, {"unset", "gpu.fps"}, {"fix"}};
  for (const std::vector<std::string>& edit : edits) {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), edit.begin(), edit.end());
    const ZninfoResult run = Zninfo(home, args, deep.environment);
    EXPECT_EQ(run.exitCode, 2) << edit[0] << ": " << run.output;
    EXPECT_EQ(JsonOf(run)["status"], "failed") << edit[0];
    EXPECT_EQ(JsonOf(run)["error"], kSettingsTooLong) << edit[0];
    EXPECT_FALSE(JsonOf(run).contains("nextLoad")) << edit[0] << ": nothing was done";
    EXPECT_TRUE(deep.Empty()) << edit[0];
  }
  // As text, the reason alone: no next load of a file that was never read.
  const ProbeResult text =
      home.RunProgram("zninfo", {"set", "gpu.trace_all"}, deep.environment, true);
  EXPECT_EQ(text.exitCode, 2);
  EXPECT_TRUE(Contains(text.output, kSettingsTooLong)) << text.output;
  EXPECT_FALSE(Contains(text.output, "At the next load")) << text.output;

  const ZninfoResult check = Zninfo(home, {"--json", "check"}, deep.environment);
  EXPECT_EQ(check.exitCode, 2) << check.output;
  EXPECT_EQ(JsonOf(check)["error"], kSettingsTooLong) << check.output;
  EXPECT_TRUE(deep.Empty());
}

TEST(DeepMakerFolder, StatusAndLogSayNoLogFileCanBeWrittenAndTheLibraryWritesNone) {
  TestHome home;
  const DeepMakerFolder deep(home, 1015);
  const ZninfoResult status = Zninfo(home, {"--json"}, deep.environment);
  ASSERT_EQ(status.exitCode, 0) << status.output;
  const Json json = JsonOf(status);
  EXPECT_EQ(json["settingsFile"]["path"], "");
  EXPECT_EQ(json["settingsFile"]["found"], false);
  EXPECT_EQ(json["log"]["file"]["path"], "");
  EXPECT_EQ(json["log"]["file"]["exists"], false);
  EXPECT_EQ(json["log"]["writable"]["ok"], false) << status.output;
  EXPECT_EQ(json["log"]["writable"]["problem"],
            "the log file's path does not fit in 1023 characters");
  const ZninfoResult text = Zninfo(home, {}, deep.environment);
  EXPECT_TRUE(Contains(text.output,
                       "off, and no line can be written at all, not even a forced one: the log "
                       "file's path does not fit in 1023 characters"))
      << text.output;

  // An index that the library takes elsewhere makes a path too long here.
  const ZninfoResult indexed =
      Zninfo(home, {"--json"},
             {{"XDG_CONFIG_HOME", deep.environment.at("XDG_CONFIG_HOME")}, {"zn_index", "7"}});
  EXPECT_EQ(JsonOf(indexed)["log"]["index"]["used"], false) << indexed.output;
  EXPECT_EQ(JsonOf(indexed)["log"]["index"]["refusal"], nullptr) << indexed.output;
  const ZninfoResult indexedText = Zninfo(
      home, {}, {{"XDG_CONFIG_HOME", deep.environment.at("XDG_CONFIG_HOME")}, {"zn_index", "7"}});
  EXPECT_TRUE(Contains(indexedText.output,
                       "\"7\" refused: it does not fit the log file's name; treated as unset"))
      << indexedText.output;

  const ZninfoResult list = Zninfo(home, {"--json", "log"}, deep.environment);
  EXPECT_EQ(list.exitCode, 0) << list.output;
  EXPECT_EQ(JsonOf(list)["listProblem"], "it does not exist yet: the first log line makes it")
      << list.output;
  const ProbeResult show = home.RunProgram("zninfo", {"log", "show"}, deep.environment, true);
  EXPECT_EQ(show.exitCode, 2);
  EXPECT_TRUE(Contains(show.output,
                       "the log file's path for the instance index \"\" is longer "
                       "than the library takes"))
      << show.output;

  // The library itself, forced to log, makes the log folder and no file.
  const ProbeResult logged =
      home.RunProbe({"log-write", "-", "0", "1", "t", "m"}, deep.environment);
  EXPECT_EQ(logged.exitCode, 0) << logged.output;
  EXPECT_TRUE(std::filesystem::is_empty(deep.folder / "gpu_bug"));
}

// 1020 characters: not even the log folder's path fits. zninfo names no
// folder and no file in its place (a name at the root would do).
TEST(DeepMakerFolder, WithoutALogFolderNoFileAtTheRootIsNamed) {
  TestHome home;
  const DeepMakerFolder deep(home, 1020);
  const ZninfoResult status = Zninfo(home, {"--json"}, deep.environment);
  ASSERT_EQ(status.exitCode, 0) << status.output;
  EXPECT_EQ(JsonOf(status)["log"]["folder"]["path"], "");
  EXPECT_EQ(JsonOf(status)["log"]["file"]["path"], "") << status.output;
  EXPECT_EQ(JsonOf(status)["log"]["writable"]["ok"], false);

  const ZninfoResult list = Zninfo(home, {"log"}, deep.environment);
  EXPECT_EQ(list.exitCode, 0) << list.output;
  EXPECT_TRUE(Contains(list.output,
                       "not listed: its path does not fit in 1023 characters, so the "
                       "library writes no log file"))
      << list.output;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"log", "show"}, {"log", "show", "7"}, {"log", "follow"}}) {
    const ProbeResult run = home.RunProgramWithin(20000, "zninfo", command, deep.environment, true);
    EXPECT_EQ(run.exitCode, 2) << command.back() << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, "is longer than the library takes")) << run.output;
    EXPECT_FALSE(Contains(run.output, "/gpu-")) << run.output;
  }
  EXPECT_TRUE(deep.Empty());
}

// 1030 characters: the maker folder's own path does not fit. The library
// reads and writes nothing below it, and zninfo looks at no folder of the
// file system's root in its place.
TEST(DeepMakerFolder, WithoutAMakerFolderNothingIsNamedInItsPlace) {
  TestHome home;
  const DeepMakerFolder deep(home, 1030);
  const ZninfoResult status = Zninfo(home, {"--json"}, deep.environment);
  ASSERT_EQ(status.exitCode, 0) << status.output;
  const Json json = JsonOf(status);
  EXPECT_EQ(json["makerFolder"]["path"], "");
  EXPECT_EQ(json["makerFolder"]["exists"], false);
  EXPECT_EQ(json["log"]["folder"]["path"], "") << status.output;
  EXPECT_EQ(json["log"]["file"]["path"], "") << status.output;
  EXPECT_EQ(json["log"]["writable"]["problem"],
            "the maker folder's path does not fit in 1023 characters");
  const ZninfoResult text = Zninfo(home, {}, deep.environment);
  EXPECT_TRUE(Contains(text.output,
                       "maker folder       (its path does not fit in 1023 "
                       "characters, so the library reads no settings and writes no "
                       "log)"))
      << text.output;
  const ZninfoResult list = Zninfo(home, {"--json", "log"}, deep.environment);
  EXPECT_EQ(JsonOf(list)["folder"], "") << list.output;
  const ProbeResult show = home.RunProgram("zninfo", {"log", "show"}, deep.environment, true);
  EXPECT_EQ(show.exitCode, 2) << show.output;
  EXPECT_FALSE(Contains(show.output, "/gpu_bug")) << show.output;
  EXPECT_TRUE(deep.Empty());
}

#endif

}  // namespace
}  // namespace zn::test
