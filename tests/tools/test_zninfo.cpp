// test_zninfo.cpp - zninfo run as support people run it: in a process of its
// own, loading the real library, against a prepared maker folder.

#include <gtest/gtest.h>

#include "harness.h"
#include "json_reader.h"

namespace zn::test {
namespace {

// Runs zninfo in a process of its own against a prepared home and compares its exit status, output
// and JSON fields with what the files there should give. A test writes its settings or logs first
// and only then calls Zninfo(), because the program reads them while it runs. The result keeps the
// raw output beside the parsed JSON, so a failure can print what was really written. Fields are
// looked up by dotted path, with array positions as numbers, and compared as text: trace level 2
// is "2" and a flag is "true".
struct ZninfoRun {
  int exitCode;
  std::string output;
  JsonFields json;
};

// Parses the output whether or not --json was given, so json is of use only to tests that asked
// for it; those check json.valid to tell broken JSON from a wrong field.
ZninfoRun Zninfo(const TestHome& home, const std::vector<std::string>& args,
                 const Environment& environment = {}) {
  const ProbeResult result = home.RunProgram("zninfo", args, environment);
  return {result.exitCode, result.output, ReadJson(result.output)};
}

// The size check comes first because the subtraction would otherwise wrap around and compare()
// would throw. Paths are tested by their end since the front depends on the home folder.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An unset variable: the harness removes a variable given an empty value.
const Environment kNoIndex = {{"zn_index", ""}};

TEST(Status, ReportsWhatTheLoadedLibraryHolds) {
  TestHome home;
  home.WriteSettings("gpu.trace_error\ngpu.version=2\ngpu.fps\n");
  const ZninfoRun run = Zninfo(home, {"--json"}, {{"zn_index", "7"}});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(run.json.valid) << run.output;
  EXPECT_EQ(run.json["makerFolder.exists"], "true");
  EXPECT_EQ(run.json["settingsFile.found"], "true");
  EXPECT_EQ(run.json["config.traceLevel"], "2");
  EXPECT_EQ(run.json["config.traceLevelName"], "TRACE_ERROR");
  EXPECT_EQ(run.json["config.gpuVersion"], "2");
  EXPECT_EQ(run.json["config.fps"], "true");
  EXPECT_EQ(run.json["config.console"], "false");
  EXPECT_EQ(run.json["log.enabled"], "true");
  EXPECT_EQ(run.json["log.index.used"], "true");
  EXPECT_TRUE(EndsWith(run.json["log.file.path"], "gpu-7.txt")) << run.json["log.file.path"];
  // The path says where lines would go, not that anything is there: with index 7 it is gpu-7.txt,
  // although no such file has been made.
  EXPECT_EQ(run.json["log.file.exists"], "false");
  EXPECT_EQ(run.json["system.oneSecondInMs"], "1000");
  EXPECT_NE(run.json["system.windowsVersion.major"], "0");
}

// No settings are written, so there is no maker folder either. That is a normal state and exits
// with 0: trace level 0, logging off, and a log path that is still reported.
TEST(Status, WithoutMakerFolderSaysSo) {
  TestHome home;
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.json["makerFolder.exists"], "false");
  EXPECT_EQ(run.json["settingsFile.found"], "false");
  EXPECT_EQ(run.json["config.traceLevel"], "0");
  EXPECT_EQ(run.json["log.enabled"], "false");
  EXPECT_EQ(run.json["log.index.set"], "false");
  EXPECT_TRUE(EndsWith(run.json["log.file.path"], "gpu-.txt"));
}

struct IndexCase {
  const char* name;
  std::string index;
  const char* reason;  // part of the refusal
};

// GoogleTest finds this overload by the type's namespace and uses it to describe the parameter.
// Without it the struct would be printed as raw bytes, pointers included.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class RefusedIndex : public testing::TestWithParam<IndexCase> {};

// "set" and "used" are separate facts: a refused index is set but not used, and the log path falls
// back to gpu-.txt, the same as with no index.
TEST_P(RefusedIndex, IsReportedWithItsReasonAndTreatedAsUnset) {
  const IndexCase& c = GetParam();
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ZninfoRun run = Zninfo(home, {"--json"}, {{"zn_index", c.index}});
  ASSERT_TRUE(run.json.valid) << run.output;
  EXPECT_EQ(run.json["log.index.set"], "true");
  EXPECT_EQ(run.json["log.index.used"], "false");
  EXPECT_NE(run.json["log.index.refusal"].find(c.reason), std::string::npos)
      << run.json["log.index.refusal"];
  EXPECT_TRUE(EndsWith(run.json["log.file.path"], "gpu-.txt")) << run.json["log.file.path"];
}

// The two long values meet different limits: 1100 characters are refused with their count, while
// 1010 are refused with the "longer than" reason. Shortening either one could move it to the other
// case or make it valid.
INSTANTIATE_TEST_SUITE_P(
    Indexes, RefusedIndex,
    testing::Values(IndexCase{"Slash", "a/b", "holds '/'"}, IndexCase{"Colon", "c:x", "holds ':'"},
                    IndexCase{"Tab", "a\tb", "control character 0x09"},
                    IndexCase{"TooLongForItsBuffer", std::string(1100, '1'), "1100 characters"},
                    IndexCase{"TooLongForTheName", std::string(1010, '1'), "longer than"}),
    [](const testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

struct SizeCase {
  const char* name;
  size_t size;
  const char* emptied;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class LogFileSize : public testing::TestWithParam<SizeCase> {};

// The file is in place before zninfo runs, and its full size is expected back along with the
// forecast for the next start.
TEST_P(LogFileSize, TellsWhetherTheNextStartEmptiesIt) {
  const SizeCase& c = GetParam();
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  WriteFileBytes(home.logFolder() / "gpu-.txt", std::string(c.size, 'x'));
  const ZninfoRun run = Zninfo(home, {"--json"}, kNoIndex);
  ASSERT_TRUE(run.json.valid) << run.output;
  EXPECT_EQ(run.json["log.folder.exists"], "true");
  EXPECT_EQ(run.json["log.file.size"], std::to_string(c.size));
  EXPECT_EQ(run.json["log.emptiedAtNextStart"], c.emptied);
}

// The limit is 1024 * 1024 = 1048576 bytes and is itself allowed: a file of exactly that size is
// kept, and one byte more gets it emptied.
INSTANTIATE_TEST_SUITE_P(Sizes, LogFileSize,
                         testing::Values(SizeCase{"AtTheLimit", 1048576, "false"},
                                         SizeCase{"AboveTheLimit", 1048577, "true"}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           // These become part of the test's name, so they must be unique and hold
                           // only letters, digits or underscores.
                           return info.param.name;
                         });

// The file has CRLF line ends, and the key quoted in the message must come out without the
// carriage return. One warning is enough for exit status 1.
TEST(Check, CatchesATypoInTheLibrarysSettingsFile) {
  TestHome home;
  home.WriteSettings("gpu.trace_al\r\ngpu.info\r\n");
  const ZninfoRun text = Zninfo(home, {"check"});
  EXPECT_EQ(text.exitCode, 1) << text.output;
  EXPECT_NE(text.output.find("unknown key \"gpu.trace_al\": did you mean \"gpu.trace_all\"?"),
            std::string::npos)
      << text.output;

  const ZninfoRun json = Zninfo(home, {"--json", "check"});
  EXPECT_EQ(json.exitCode, 1);
  ASSERT_TRUE(json.json.valid) << json.output;
  EXPECT_TRUE(EndsWith(json.json["file"], "debug.txt"));
  EXPECT_EQ(json.json["warningCount"], "1");
  EXPECT_EQ(json.json["lines.0.warnings.0.code"], "unknown-key");
  // Lines count from 0, so this is gpu.info. It still takes effect after the bad line, which is
  // why the outcome below is level 1.
  EXPECT_EQ(json.json["lines.1.effect"], "sets trace level 1 (TRACE_INFO)");
  EXPECT_EQ(json.json["outcome.traceLevel"], "1");
}

// Status 0 means no warnings, 1 means warnings and 2 means the file could not be read.
TEST(Check, ExitStatusTellsCleanFromWarningsFromUnreadable) {
  TestHome home;
  home.WriteSettings("gpu.trace_all\n");
  WriteFileBytes(home.makerFolder() / "other.txt", "gpu.trace_all=0\n");
  const std::string other = (home.makerFolder() / "other.txt").string();
  const std::string missing = (home.makerFolder() / "missing.txt").string();
  EXPECT_EQ(Zninfo(home, {"check"}).exitCode, 0);
  // The library's own settings file is free of warnings here, so status 1 shows that the named
  // file was checked in its place.
  EXPECT_EQ(Zninfo(home, {"check", other}).exitCode, 1);
  const ZninfoRun unreadable = Zninfo(home, {"--json", "check", missing});
  EXPECT_EQ(unreadable.exitCode, 2);
  EXPECT_EQ(unreadable.json["error"], "no such file");
}

TEST(Check, WritesValidJsonForBytesThatAreNotUtf8) {
  TestHome home;
  home.WriteSettings("\xEF\xBB\xBFgpu.info\ngpu.\xFF\n");
  const ZninfoRun run = Zninfo(home, {"--json", "check"});
  ASSERT_TRUE(run.json.valid) << run.output;
  EXPECT_EQ(run.json["lines.0.warnings.0.code"], "byte-order-mark");
  EXPECT_EQ(run.json["lines.1.key"], "gpu.\xFF");
}

// The version numbers are text because the JSON fields are compared as text.
struct GpuCase {
  const char* name;
  const char* vendor;
  const char* version;
  const char* cardType;
  const char* major;
  const char* minor;
};

void PrintTo(const GpuCase& c, std::ostream* os) { *os << c.name; }

class GpuTexts : public testing::TestWithParam<GpuCase> {};

TEST_P(GpuTexts, AreClassifiedByTheLibrary) {
  const GpuCase& c = GetParam();
  TestHome home;
  const ZninfoRun run = Zninfo(home, {"--json", "gpu", c.vendor, "some renderer", c.version});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Tells that the texts were taken from the command line.
  EXPECT_EQ(run.json["source"], "arguments");
  EXPECT_EQ(run.json["vendor"], c.vendor);
  EXPECT_EQ(run.json["cardType"], c.cardType);
  EXPECT_EQ(run.json["openGLVersion.major"], c.major);
  EXPECT_EQ(run.json["openGLVersion.minor"], c.minor);
}

// The version is expected from the leading numbers: "4.6.0 Build 26" gives 4 and 6 and the rest is
// ignored. "OpenGL ES 3.2" starts with a word, so it gives 0 and 0 although a number follows. A
// vendor that is not recognised is GRAPH_CARD_UNKNOWN, not an error.
INSTANTIATE_TEST_SUITE_P(
    Drivers, GpuTexts,
    testing::Values(GpuCase{"Intel", "Intel", "4.6.0 Build 26", "GRAPH_CARD_INTEL", "4", "6"},
                    GpuCase{"Nvidia", "NVIDIA Corporation", "4.6.0 NVIDIA 535", "GRAPH_CARD_NVIDIA",
                            "4", "6"},
                    GpuCase{"Ati", "ATI Technologies Inc.", "3.3", "GRAPH_CARD_AMD", "3", "3"},
                    GpuCase{"Mesa", "Mesa/X.org", "OpenGL ES 3.2", "GRAPH_CARD_UNKNOWN", "0", "0"}),
    [](const testing::TestParamInfo<GpuCase>& info) { return info.param.name; });

TEST(Gpu, TheLibraryLogsTheVersionItWasGiven) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ZninfoRun run = Zninfo(home, {"gpu", "Intel", "r", "4.5"}, kNoIndex);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Compares the whole file, so an extra line, a single space after "unknown" or a bare line feed
  // would fail.
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-.txt"),
            "unknown  window raw opengl version 4.5\r\n");
}

// Covers an unknown command, too few arguments and too many.
TEST(Usage, AWrongCommandLineExitsWithTwo) {
  TestHome home;
  EXPECT_EQ(Zninfo(home, {"frobnicate"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"gpu", "only-a-vendor"}).exitCode, 2);
  EXPECT_EQ(Zninfo(home, {"check", "a", "b"}).exitCode, 2);
}

}  // namespace
}  // namespace zn::test
