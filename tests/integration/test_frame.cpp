// test_frame.cpp - loading the real library: the configuration it reads from
// the settings file, the notices it prints, and the shared global record.

#include <gtest/gtest.h>

#include "harness.h"

namespace zn::test {
namespace {

TEST(Load, WithoutSettingsFileEveryConfigByteIsZero) {
  TestHome home;
  const ProbeResult result = home.RunProbe({"config"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("nonZeroBytes"), "0");
  EXPECT_EQ(result.output.find("force"), std::string::npos);
}

// The notices are printed at load through the runtime's standard output; on
// Windows that stream is in text mode then, which turns their LF into CR LF.
#if defined(_WIN32)
const char kLineEnd[] = "\r\r\n";
#else
const char kLineEnd[] = "\r\n";
#endif

struct SettingsCase {
  const char* name;
  std::string file;
  const char* traceLevel;
  const char* fps;
  const char* gpuVersion;
  const char* disableFenceSync;
  const char* notice;  // printed before the probe's own output, or ""
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class LoadSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(LoadSettings, FillsTheRecord) {
  const SettingsCase& c = GetParam();
  TestHome home;
  home.WriteSettings(c.file);
  const ProbeResult result = home.RunProbe({"config"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("traceLevel"), c.traceLevel);
  EXPECT_EQ(result.Value("fps"), c.fps);
  EXPECT_EQ(result.Value("console"), "0");
  EXPECT_EQ(result.Value("gpuVersion"), c.gpuVersion);
  EXPECT_EQ(result.Value("disableFenceSync"), c.disableFenceSync);
  EXPECT_EQ(result.Value("reservedNonZero"), "0");
  const std::string notice = *c.notice ? std::string(c.notice) + kLineEnd : "";
  EXPECT_EQ(result.output.substr(0, result.output.find("traceLevel=")), notice);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadSettings,
    testing::Values(
        SettingsCase{"WorkedExample",
                     "gpu.trace_error\r\n  # gpu.trace_all\r\ngpu.version = 2\r\ngpu.info=\r\n"
                     "= ignored\r\ngpu.version=1x\r\n",
                     "2", "0", "1", "0", "force gpu verison=1!"},
        SettingsCase{"EverythingOn",
                     "gpu.trace_all=0\ngpu.info\ngpu.fps\ngpu.version=2\ngpu.disable_fence_sync",
                     "4", "1", "2", "1", "force gpu verison=2!"},
        SettingsCase{"IgnoredVersion", "gpu.version=3\ngpu.print_call\n", "3", "0", "0", "0", ""},
        SettingsCase{"CaseMatters", "GPU.INFO\nGpu.Fps\n", "0", "0", "0", "0", ""},
        SettingsCase{"NulEndsTheText", std::string("gpu.info\n\0gpu.fps\n", 18), "1", "0", "0", "0",
                     ""}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST(Load, SetConfigReplacesTheRecordBehindTheSamePointer) {
  TestHome home;
  const ProbeResult result = home.RunProbe({"config-replace"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("samePointer"), "1");
  EXPECT_EQ(result.Value("equal"), "1");
}

TEST(GlobalRecord, HoldsItsInitialValuesAfterLoad) {
  TestHome home;
  const ProbeResult result = home.RunProbe({"global"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("leading"), std::string(48, '0'));
  EXPECT_EQ(result.Value("listAEmpty"), "1");
  EXPECT_EQ(result.Value("listBEmpty"), "1");
  EXPECT_EQ(result.Value("capture2DAppNameNonZero"), "0");
  EXPECT_EQ(result.Value("field64"), "0");
  EXPECT_EQ(result.Value("field16a"), "0");
  EXPECT_EQ(result.Value("field8"), "0");
  EXPECT_EQ(result.Value("fieldFloatIsZero"), "1");
  EXPECT_EQ(result.Value("field16b"), "0");
  EXPECT_EQ(result.Value("field32a"), "60");
  EXPECT_EQ(result.Value("field32b"), "60");
  EXPECT_EQ(result.Value("tail64"), std::string(48, '0'));
  EXPECT_EQ(result.Value("lockCount"), "-1");  // an initialised, unowned critical section
}

// Lists filled by a client are released at unload, and the critical section
// is usable; the process must end cleanly.
TEST(GlobalRecord, ClientsCanUseItsListsAndLock) {
  TestHome home;
  const ProbeResult result = home.RunProbe({"global-use"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("listASize"), "1000");
#if defined(_WIN32)
  EXPECT_EQ(result.Value("entered"), "1");
  EXPECT_EQ(result.Value("otherTryEnter"), "1");
#endif
}

TEST(Load, ThreadsStartedAfterLoadRunNormally) {
  TestHome home;
  const ProbeResult result = home.RunProbe({"thread"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("threadRan"), "1");
}

#if !defined(_WIN32)
// On Linux the app-data folder is $XDG_CONFIG_HOME when that is an absolute
// path, else $HOME/.config; one too long for its buffer is refused outright.
struct AppDataCase {
  const char* name;
  std::string xdgConfigHome;  // "" removes the variable; "@" is the home's .config
  const char* traceLevel;
};

void PrintTo(const AppDataCase& c, std::ostream* os) { *os << c.name; }

class LinuxAppData : public testing::TestWithParam<AppDataCase> {};

TEST_P(LinuxAppData, DecidesWhereTheSettingsAreRead) {
  TestHome home;
  const std::filesystem::path config = home.appData() / ".config" / "Tessarin2";
  std::filesystem::create_directories(config);
  WriteFileBytes(config / "debug.txt", "gpu.info\n");
  std::string xdg = GetParam().xdgConfigHome;
  if (xdg == "@") xdg = (home.appData() / ".config").string();
  const ProbeResult result =
      home.RunProbe({"config"}, {{"XDG_CONFIG_HOME", xdg}, {"HOME", home.appData().string()}});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("traceLevel"), GetParam().traceLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, LinuxAppData,
    testing::Values(AppDataCase{"XdgAbsolute", "@", "1"},
                    AppDataCase{"XdgUnsetFallsBackToHome", "", "1"},
                    AppDataCase{"XdgRelativeIsIgnored", "relative/folder", "1"},
                    AppDataCase{"XdgElsewhereHasNoSettings", "/nonexistent-zn-folder", "0"},
                    AppDataCase{"XdgTooLongIsRefused", "/" + std::string(1100, 'x'), "0"}),
    [](const testing::TestParamInfo<AppDataCase>& info) { return info.param.name; });
#endif

}  // namespace
}  // namespace zn::test
