// test_log_folder.cpp - the log files' indexes and times, and whether the
// first log line can make its folder and file (over the fake platform).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "zninfo/logs/log_folder.h"

namespace zn::zninfo {
namespace {

struct PlaceCase {
  const char* name;
  std::vector<std::string> folders;     // that exist, below the app-data folder
  std::vector<std::string> files;       // that exist
  std::vector<std::string> unwritable;  // of those
  const char* problem;                  // null: writable
};

// Whether the first log line can make its folder and file, asked of the
// fake without making anything. (Root writes into any folder on Linux, so
// this is where each case is set up; the zninfo tests also run one against
// an immutable folder.)
TEST(CheckLogPlace, TellsWhetherTheFirstLineCanMakeTheFolderAndFile) {
  const std::string maker = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
  const std::string folder = maker + "\\gpu_bug";
  const std::string file = folder + "\\gpu-.txt";
  const PlaceCase cases[] = {
      {"no maker folder", {}, {}, {}, "the maker folder "},
      {"maker folder only", {maker}, {}, {}, nullptr},
      {"maker folder unwritable", {maker}, {}, {maker}, "the log folder cannot be made in "},
      {"log folder unwritable", {maker, folder}, {}, {folder}, "the log file cannot be made in "},
      {"log folder unwritable, file there", {maker, folder}, {file}, {folder}, nullptr},
      {"file unwritable", {maker, folder}, {file}, {file}, "cannot be written"},
      {"all there", {maker, folder}, {file}, {}, nullptr},
  };
  for (const PlaceCase& c : cases) {
    fake::ScopedFakePlatform platform;
    platform.state().failureText = "Access is denied.";
    for (const std::string& f : c.folders) platform.state().directories.insert(f);
    for (const std::string& f : c.files) platform.state().files[f] = "line\r\n";
    for (const std::string& f : c.unwritable) platform.state().unwritable.insert(f);
    const LogPlace place = CheckLogPlace(maker, folder, file);
    EXPECT_EQ(place.writable, c.problem == nullptr) << c.name;
    if (c.problem == nullptr) continue;
    EXPECT_NE(place.problem.find(c.problem), std::string::npos) << c.name << ": " << place.problem;
    EXPECT_EQ(place.why, c.unwritable.empty() ? "" : "Access is denied.") << c.name;
    EXPECT_EQ(platform.state().directories.size(), c.folders.size() + 1) << c.name << ": made one";
    EXPECT_EQ(platform.state().files.size(), c.files.size()) << c.name << ": made one";
  }
}

TEST(LogFileIndex, ReadsTheIndexOfLogFileNamesOnly) {
  std::string index;
  ASSERT_TRUE(LogFileIndex("gpu-7.txt", &index));
  EXPECT_EQ(index, "7");
  ASSERT_TRUE(LogFileIndex("gpu-.txt", &index));
  EXPECT_EQ(index, "");
  EXPECT_FALSE(LogFileIndex("gpu-7.txt.lock", &index));
  EXPECT_FALSE(LogFileIndex("gpu.txt", &index));
  EXPECT_FALSE(LogFileIndex("debug.txt", &index));
}

TEST(UtcText, GivesTheCivilDate) {
  EXPECT_EQ(UtcText(0), "1970-01-01 00:00:00 UTC");
  EXPECT_EQ(UtcText(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(UtcText(1798000000), "2026-12-23 04:26:40 UTC");
  EXPECT_EQ(UtcText(-1), "1969-12-31 23:59:59 UTC");
  EXPECT_EQ(UtcText(-86400), "1969-12-31 00:00:00 UTC");
  EXPECT_EQ(UtcText(-86401), "1969-12-30 23:59:59 UTC");
}

}  // namespace
}  // namespace zn::zninfo
