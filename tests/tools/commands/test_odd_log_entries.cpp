// test_odd_log_entries.cpp - "zninfo" and "zninfo log" before a log folder
// that is a file, a log file that is a folder, and a folder among the log
// files: each is named as what it is, and nothing is changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

using Json = nlohmann::json;
using lf_output::JsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

// The library takes the file for its folder and opens no log in it; the
// listing fails with the system's reason.
TEST(OddLogEntries, ALogFolderThatIsAFileIsNamedAndLeftAsItIs) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  WriteFileBytes(home.logFolder(), "not a folder\n");
  const ZninfoResult status = Zninfo(home, {"--json"});
  ASSERT_EQ(status.exitCode, 0) << status.output;
  const Json log = JsonOf(status)["log"];
  EXPECT_EQ(log["folder"]["exists"], true);
  EXPECT_EQ(log["folder"]["isFolder"], false);
  EXPECT_EQ(log["writable"]["ok"], false);
  EXPECT_EQ(log["writable"]["reason"], "not-a-folder");
  EXPECT_EQ(log["writable"]["problem"], "the log folder " + home.logFolder().string() +
                                            " is a file, not a folder: the library makes no "
                                            "folder in its place and opens no log file in it");
  const ZninfoResult text = Zninfo(home, {});
  EXPECT_TRUE(Contains(text.output, "on, but no line can be written: the log folder "))
      << text.output;
  EXPECT_TRUE(Contains(text.output, home.logFolder().string() + "  (a file, not a folder)"))
      << text.output;

  const ZninfoResult list = Zninfo(home, {"--json", "log"});
  EXPECT_EQ(list.exitCode, 2) << list.output;
  EXPECT_EQ(JsonOf(list)["listed"], false) << list.output;
  const Json why = JsonOf(list)["listProblem"];
  ASSERT_TRUE(why.is_string() && why != "") << list.output;
#if !defined(_WIN32)
  EXPECT_EQ(why, "Not a directory");
#endif
  EXPECT_EQ(ReadFileBytes(home.logFolder()), "not a folder\n");
}

// A folder of the log file's name: its size is unknown, and the library
// cannot open it for its lines.
TEST(OddLogEntries, ALogFileThatIsAFolderCannotBeOpenedForTheLibrarysLines) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder() / "gpu-.txt");
  const ZninfoResult status = Zninfo(home, {"--json"});
  ASSERT_EQ(status.exitCode, 0) << status.output;
  const Json file = JsonOf(status)["log"]["file"];
  EXPECT_EQ(file["exists"], true);
  EXPECT_FALSE(file.contains("size")) << file;
  ASSERT_TRUE(file["openProblem"].is_string()) << file;
#if !defined(_WIN32)
  EXPECT_EQ(file["heldByAnotherProcess"], false) << file;
  EXPECT_EQ(file["openProblem"], "it is not a plain file");
#endif
  const ZninfoResult text = Zninfo(home, {});
  EXPECT_TRUE(Contains(text.output, "size               size unknown\n")) << text.output;
  EXPECT_TRUE(Contains(text.output, "in use             cannot be opened for writing (" +
                                        file["openProblem"].get<std::string>() +
                                        "): this process will log nothing"))
      << text.output;
  EXPECT_TRUE(std::filesystem::is_directory(home.logFolder() / "gpu-.txt"));
}

// Only files are log files: a folder of such a name is no entry of the list.
TEST(OddLogEntries, AFolderWithALogFilesNameIsNotListed) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder() / "gpu-3.txt");
  WriteFileBytes(home.logFolder() / "gpu-4.txt", "a  line\r\n");
  const ZninfoResult list = Zninfo(home, {"--json", "log"});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  const Json files = JsonOf(list)["files"];
  ASSERT_EQ(files.size(), 1u) << list.output;
  EXPECT_EQ(files[0]["name"], "gpu-4.txt");
  EXPECT_EQ(files[0]["size"], 9);
}

}  // namespace
}  // namespace zn::test
