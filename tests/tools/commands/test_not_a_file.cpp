// test_not_a_file.cpp - zninfo's readers before a settings file or a log file
// that is not a file: each returns within its bound and names what is there,
// as the library takes it for no file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "integration/special_files.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

struct Reader {
  const char* name;
  std::vector<std::string> args;
  // Whether it says why on its standard error, which is then read too. (The
  // report's is left alone: under Wine a service that it starts inherits
  // the stream and keeps it open.)
  bool errors;
};

// Every command that reads the settings file.
const Reader kSettingsReaders[] = {
    {"check", {"check"}, false},
    {"set", {"set", "gpu.console", "1"}, true},
    {"unset", {"unset", "gpu.console"}, true},
    {"fix", {"fix"}, true},
    {"status", {"status"}, false},
    {"report", {"report"}, false},
};

class ZninfoNotAFile : public testing::TestWithParam<SpecialCase> {};

TEST_P(ZninfoNotAFile, AtTheSettingsFileEveryReaderReturnsAndNamesIt) {
  TestHome home;
  const SpecialEntry entry(GetParam().kind, home.makerFolder() / "debug.txt");
  ASSERT_TRUE(entry.made());
  for (const Reader& reader : kSettingsReaders) {
    SCOPED_TRACE(reader.name);
    const ProbeResult run =
        home.RunProgramWithin(kReaderBound, "zninfo", reader.args, kNoIndex, reader.errors);
    ASSERT_NE(run.exitCode, kTimedOut) << "did not return within its bound";
    EXPECT_TRUE(Contains(run.output, GetParam().words)) << run.output;
    if (GetParam().kind != SpecialKind::kGrowingFile)
      EXPECT_TRUE(Contains(run.output, "the library reads nothing from it")) << run.output;
  }
  if (GetParam().kind == SpecialKind::kFolder)
    EXPECT_TRUE(std::filesystem::is_directory(home.makerFolder() / "debug.txt"));
}

// "log show" says what is there; "log follow", which only a person stops,
// says it and keeps waiting for a file, so it is stopped at its bound.
TEST_P(ZninfoNotAFile, AtTheLogFileShowReturnsAndFollowWaitsNamingIt) {
  TestHome home;
  const SpecialEntry entry(GetParam().kind, home.logFolder() / "gpu-.txt");
  ASSERT_TRUE(entry.made());
  // Windows opens a folder for reading no more than the library does, and
  // says only that access is denied.
#if defined(_WIN32)
  const std::string words = "";
#else
  const std::string words = GetParam().words;
#endif
  const ProbeResult show =
      home.RunProgramWithin(kReaderBound, "zninfo", {"log", "show"}, kNoIndex, true);
  ASSERT_NE(show.exitCode, kTimedOut) << "log show did not return within its bound";
  EXPECT_TRUE(Contains(show.output, words)) << show.output;
  const ProbeResult follow =
      home.RunProgramWithin(3000, "zninfo", {"log", "follow"}, kNoIndex, true);
  EXPECT_TRUE(Contains(follow.output, "following")) << follow.output;
  if (GetParam().kind != SpecialKind::kGrowingFile)
    EXPECT_TRUE(Contains(follow.output, words + "; waiting for a file to take its place"))
        << follow.output;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZninfoNotAFile, testing::ValuesIn(SpecialCases()),
                         [](const testing::TestParamInfo<SpecialCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zn::test
