// test_log.cpp - the real library's log: the folder and file it makes, the
// file's name, size limit and appending, the silent cases, where lines go, and
// a second process with the same instance index.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <set>
#include <string>

#include "child_process.h"
#include "harness.h"

namespace zn::test {
namespace {

namespace fs = std::filesystem;

// An empty index removes "zn_index" from the probe's environment.
Environment WithIndex(const std::string& index) { return {{"zn_index", index}}; }

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Runs the probe's log-write: TRACE ("-" keeps the settings), CONSOLE, FORCE.
ProbeResult LogOnce(const TestHome& home, const std::string& trace, const std::string& console,
                    const std::string& force, const std::string& tag, const std::string& message,
                    const std::string& index = "") {
  return home.RunProbe({"log-write", trace, console, force, tag, message}, WithIndex(index));
}

TEST(LogFile, FirstPassingCallMakesTheFolderAndFileWithExactBytes) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ProbeResult result = LogOnce(home, "-", "0", "0", "unknown", "lpszVersion is empty string");
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "done=1\n");
  EXPECT_EQ(Entries(home.logFolder()), std::set<std::string>{"gpu-.txt"});
  const std::string file = ReadFileBytes(home.logFolder() / "gpu-.txt");
  EXPECT_EQ(file, "unknown  lpszVersion is empty string\r\n");
  EXPECT_EQ(file.size(), 38u);
}

TEST(LogFile, LogOffMakesNothing) {
  TestHome home;
  home.WriteSettings("");
  const ProbeResult result = LogOnce(home, "-", "0", "0", "GL", "abc");
  EXPECT_EQ(result.output, "done=1\n");
  EXPECT_EQ(Entries(home.makerFolder()), std::set<std::string>{"debug.txt"});
}

struct IndexCase {
  const char* name;
  const char* index;
  const char* fileName;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class LogFileIndex : public testing::TestWithParam<IndexCase> {};

// Nothing but the one log file appears, whatever the index holds.
TEST_P(LogFileIndex, NamesTheFileInsideTheLogFolderOnly) {
  const IndexCase& c = GetParam();
  TestHome home;
  home.WriteSettings("");
  const ProbeResult result = LogOnce(home, "0", "0", "1", "GL", "abc", c.index);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(Entries(home.makerFolder()), (std::set<std::string>{"debug.txt", "gpu_bug"}));
  EXPECT_EQ(Entries(home.logFolder()), std::set<std::string>{c.fileName});
  EXPECT_EQ(ReadFileBytes(home.logFolder() / c.fileName), "GL  abc\r\n");
}

INSTANTIATE_TEST_SUITE_P(Values, LogFileIndex,
                         testing::Values(IndexCase{"Unset", "", "gpu-.txt"},
                                         IndexCase{"Two", "2", "gpu-2.txt"},
                                         IndexCase{"UpByBackslash", "\\..\\..\\evil", "gpu-.txt"},
                                         IndexCase{"UpBySlash", "/../../evil", "gpu-.txt"},
                                         IndexCase{"Drive", "C:evil", "gpu-.txt"},
                                         IndexCase{"Stream", "2:evil", "gpu-.txt"},
                                         IndexCase{"Forbidden", "a*b?", "gpu-.txt"},
                                         IndexCase{"ControlCharacter", "2\t", "gpu-.txt"}),
                         [](const testing::TestParamInfo<IndexCase>& info) {
                           return info.param.name;
                         });

// Near the limits of a name (255) and, on Windows, of a whole path (259):
// an index that would make the open fail counts as unset, so the lines still
// reach "gpu-.txt". Under Wine this checks only the library's own
// arithmetic: Wine opens longer paths than Windows does, so an index one
// past the limit would work there too, and only Windows itself shows that
// the open past it fails.
TEST(LogFile, LongIndexNamesTheFileUpToTheSystemsLimitsAndCountsAsUnsetBeyond) {
  struct LengthCase {
    const char* name;
    size_t length;
    bool named;
  };
  const size_t longestForTheName = 255 - 8;
#ifdef _WIN32
  const size_t longestForThePath = 259 - TestHome().logFolder().wstring().size() - 9;
  const LengthCase cases[] = {{"LongestForThePath", longestForThePath, true},
                              {"OnePastThePath", longestForThePath + 1, false},
                              {"OnePastTheName", longestForTheName + 1, false},
                              {"SixHundred", 600, false}};
#else
  const LengthCase cases[] = {{"LongestForTheName", longestForTheName, true},
                              {"OnePastTheName", longestForTheName + 1, false},
                              {"SixHundred", 600, false}};
#endif
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestHome home;
    home.WriteSettings("");
    const std::string index(c.length, 'i');
    ASSERT_EQ(LogOnce(home, "0", "0", "1", "GL", "abc", index).exitCode, 0);
    const std::string fileName = c.named ? "gpu-" + index + ".txt" : "gpu-.txt";
    EXPECT_EQ(Entries(home.logFolder()), std::set<std::string>{fileName});
    EXPECT_EQ(ReadFileBytes(home.logFolder() / fileName), "GL  abc\r\n");
  }
}

// The probe logs (forced, console set), the maker folder appears, it logs
// again: nothing is shown or made either time.
TEST(LogFile, MissingMakerFolderSilencesTheLogForGood) {
  TestHome home;
  RunningProcess probe(ProbePath(), {"log-hold", "4", "1", "1", "GL", "abc"}, [&] {
    Environment environment = WithIndex("");
    AddAppDataToEnvironment(home.appData(), &environment);
    return environment;
  }());
  ASSERT_EQ(probe.ReadLine(), "ready=1");
  fs::create_directories(home.makerFolder());
  probe.WriteLine("go");
  std::string rest;
  EXPECT_EQ(probe.Wait(&rest), 0);
  EXPECT_EQ(rest, "done=1\n");
  EXPECT_TRUE(Entries(home.makerFolder()).empty());
}

TEST(LogFile, FileNamedLikeTheLogFolderSilencesTheLog) {
  TestHome home;
  home.WriteSettings("");
  WriteFileBytes(home.logFolder(), "in the way");
  const ProbeResult result = LogOnce(home, "4", "1", "1", "GL", "abc");
  EXPECT_EQ(result.output, "done=1\n");
  EXPECT_TRUE(fs::is_regular_file(home.logFolder()));
  EXPECT_EQ(ReadFileBytes(home.logFolder()), "in the way");
}

#ifndef _WIN32
// A pipe where the log file goes opens, but cannot be positioned: the
// library stays silent, console included, rather than write into it.
TEST(LogFile, PipeInPlaceOfTheFileSilencesTheLog) {
  TestHome home;
  home.WriteSettings("");
  fs::create_directories(home.logFolder());
  const fs::path pipe = home.logFolder() / "gpu-.txt";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Held open, so that what the probe might write stays in the pipe after it ends.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const ProbeResult result = LogOnce(home, "4", "1", "1", "GL", "abc");
  char buffer[64];
  const ssize_t count = read(reader, buffer, sizeof(buffer));
  close(reader);
  EXPECT_EQ(result.output, "done=1\n");
  EXPECT_LE(count, 0) << "the library wrote into the pipe";
}

// The kernel takes 10 bytes of a 200-byte line under the file-size limit
// (SIGXFSZ ignored, so the write answers EFBIG instead of ending the
// process); once the limit is lifted, the next line starts on a line of its
// own after the cut one.
TEST(LogFile, LineCutByTheFileSizeLimitIsFollowedByALineOfItsOwn) {
  TestHome home;
  home.WriteSettings("");
  const ProbeResult result = home.RunProbe({"log-past-limit", "10"}, {{"zn_index", ""}});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-.txt"),
            "t  first line\r\nt  xxxxxxx\r\nt  after the limit\r\n");
}
#endif

struct SizeCase {
  const char* name;
  size_t oldSize;
  bool kept;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class LogFileExisting : public testing::TestWithParam<SizeCase> {};

// A kept file gets the new line after its whole content; one over the limit
// is emptied first.
TEST_P(LogFileExisting, IsAppendedToOrEmptied) {
  const SizeCase& c = GetParam();
  TestHome home;
  home.WriteSettings("");
  fs::create_directories(home.logFolder());
  std::string old(c.oldSize, 'o');
  for (size_t i = 0; i < old.size(); i += 61) old[i] = static_cast<char>('a' + i % 26);
  WriteFileBytes(home.logFolder() / "gpu-.txt", old);
  const std::string message(94, 'n');  // a line of 100 bytes
  ASSERT_EQ(LogOnce(home, "0", "0", "1", "GL", message).exitCode, 0);
  const std::string file = ReadFileBytes(home.logFolder() / "gpu-.txt");
  const std::string expected = (c.kept ? old : "") + "GL  " + message + "\r\n";
  EXPECT_EQ(file.size(), expected.size());
  EXPECT_TRUE(file == expected);  // not printed: up to 1 MiB
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogFileExisting,
                         testing::Values(SizeCase{"Small", 500, true},
                                         SizeCase{"AtTheLimit", 1048576, true},
                                         SizeCase{"OverTheLimit", 1048577, false}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return info.param.name;
                         });

struct RouteCase {
  const char* name;
  const char* force;
  const char* traceLevel;
  const char* console;
  bool echoed;
  bool inFile;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class LogRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(LogRoute, SendsTheLineWhereTheTableSays) {
  const RouteCase& c = GetParam();
  TestHome home;
  home.WriteSettings("");
  const ProbeResult result = LogOnce(home, c.traceLevel, c.console, c.force, "GL", "100%d");
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, std::string(c.echoed ? "GL  100%d\r\n" : "") + "done=1\n");
  const fs::path file = home.logFolder() / "gpu-.txt";
  EXPECT_EQ(fs::exists(file) ? ReadFileBytes(file) : "", c.inFile ? "GL  100%d\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogRoute,
    testing::Values(RouteCase{"UnforcedOff", "0", "0", "1", false, false},
                    RouteCase{"UnforcedOnConsoleClear", "0", "1", "0", false, true},
                    RouteCase{"UnforcedOnConsoleSet", "0", "2", "1", true, false},
                    RouteCase{"ForcedConsoleClear", "1", "0", "0", false, true},
                    RouteCase{"ForcedConsoleSet", "1", "0", "1", true, true}),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

// While one process holds "gpu-7.txt", another with the same index can
// neither open it nor log anywhere, console included.
TEST(LogFile, SecondProcessWithTheSameIndexLogsNothing) {
  TestHome home;
  home.WriteSettings("");
  Environment environment = WithIndex("7");
  AddAppDataToEnvironment(home.appData(), &environment);
  RunningProcess first(ProbePath(), {"log-hold", "1", "0", "0", "first", "line"}, environment);
  ASSERT_EQ(first.ReadLine(), "ready=1");

  const ProbeResult second = LogOnce(home, "1", "1", "1", "second", "line", "7");
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.output, "done=1\n");

  first.WriteLine("go");
  std::string rest;
  EXPECT_EQ(first.Wait(&rest), 0);
  EXPECT_EQ(rest, "done=1\n");
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-7.txt"), "first  line\r\nfirst  line\r\n");
  EXPECT_EQ(Entries(home.logFolder()), std::set<std::string>{"gpu-7.txt"});
}

}  // namespace
}  // namespace zn::test
