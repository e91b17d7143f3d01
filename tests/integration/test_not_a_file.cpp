// test_not_a_file.cpp - a settings file or a log file that is not a file: a
// FIFO, a socket, a link to a device, a folder, a file that grows while it is
// read. The library's load and its first LogWrite return within their bound,
// read no settings from it and write nothing into it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "special_files.h"

namespace zn::test {
namespace {

class NotAFile : public testing::TestWithParam<SpecialCase> {};

// A file that only grows is still a file: it is read up to the size it had,
// and at most the settings file's limit.
TEST_P(NotAFile, AtTheSettingsFileTheLoadReturnsAndReadsNoSettings) {
  TestHome home;
  const SpecialEntry entry(GetParam().kind, home.makerFolder() / "debug.txt");
  ASSERT_TRUE(entry.made());
  const ProbeResult result = home.RunProgramWithin(kReaderBound, "zn_probe", {"config"});
  ASSERT_NE(result.exitCode, kTimedOut) << "the load did not return within its bound";
  ASSERT_EQ(result.exitCode, 0) << result.output;
  if (GetParam().kind == SpecialKind::kGrowingFile) {
    EXPECT_TRUE(result.Value("console") == "1" || result.Value("nonZeroBytes") == "0")
        << result.output;
  } else {
    EXPECT_EQ(result.Value("nonZeroBytes"), "0") << result.output;
  }
}

// The log stays silent, as it does for a file it cannot open. (A file that
// grows is a file, which the log takes.)
class NotAFileForTheLog : public testing::TestWithParam<SpecialCase> {};

TEST_P(NotAFileForTheLog, AtTheLogFileLogWriteReturnsAndWritesNothing) {
  TestHome home;
  std::filesystem::create_directories(home.makerFolder());
  const SpecialEntry entry(GetParam().kind, home.logFolder() / "gpu-.txt");
  ASSERT_TRUE(entry.made());
  const ProbeResult result = home.RunProgramWithin(
      kReaderBound, "zn_probe", {"log-write", "1", "0", "1", "t", "a line"}, {{"zn_index", ""}});
  ASSERT_NE(result.exitCode, kTimedOut) << "LogWrite did not return within its bound";
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("done"), "1");
  EXPECT_EQ(entry.WrittenToFifo(), "");
}

std::string NameOf(const testing::TestParamInfo<SpecialCase>& info) { return info.param.name; }

std::vector<SpecialCase> NotFiles() {
  std::vector<SpecialCase> cases;
  for (const SpecialCase& c : SpecialCases())
    if (c.kind != SpecialKind::kGrowingFile) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFile, testing::ValuesIn(SpecialCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileForTheLog, testing::ValuesIn(NotFiles()), NameOf);

}  // namespace
}  // namespace zn::test
