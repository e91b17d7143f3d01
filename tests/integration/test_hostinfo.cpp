// test_hostinfo.cpp - host facts from the real library: the adapter texts and
// their log lines, the Windows version as the system (Wine, set to a given
// Windows version) reports it, and the performance-counter conversion.

#include <gtest/gtest.h>
#include <stdint.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "harness.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace zn::test {
namespace {

TEST(AdapterInfo, StoresParsesAndClassifies) {
  TestHome home;
  const ProbeResult result =
      home.RunProbe({"adapter", "Intel Open Source Technology Center", "Mesa DRI Intel(R) UHD 630",
                     "4.6 (Core Profile) Mesa 23.0.4"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("cardTypeBefore"), "0");
  EXPECT_EQ(result.Value("vendor"), "Intel Open Source Technology Center");
  EXPECT_EQ(result.Value("renderer"), "Mesa DRI Intel(R) UHD 630");
  EXPECT_EQ(result.Value("version"), "4.6 (Core Profile) Mesa 23.0.4");
  EXPECT_EQ(result.Value("major"), "4");
  EXPECT_EQ(result.Value("minor"), "6");
  EXPECT_EQ(result.Value("cardType"), "1");
}

TEST(AdapterInfo, LogsEveryVersionItIsGiven) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ProbeResult result =
      home.RunProbe({"adapter", "NVIDIA Corporation", "GeForce", "4.6.0 NVIDIA 535", "-", "-", "-",
                     "-", "-", "OpenGL ES 3.2"},
                    {{"zn_index", ""}});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("cardType"), "3");
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-.txt"),
            "unknown  window raw opengl version 4.6\r\n"
            "unknown  lpszVersion is empty string\r\n"
            "unknown  window raw opengl version 0.0\r\n");
}

#if defined(_WIN32)

// A copy of the probe that Wine runs as the Windows version named (Wine's
// per-program setting), so that the test does not depend on the prefix's.
// The copy and its setting go when the object does.
class ProbeRunningAs {
 public:
  explicit ProbeRunningAs(const std::string& windowsVersion)
      : name_("zn_probe_" + windowsVersion),
        keyPath_("Software\\Wine\\AppDefaults\\" + name_ + ".exe") {
    std::filesystem::copy_file(TestProgramPath("zn_probe"), TestProgramPath(name_),
                               std::filesystem::copy_options::overwrite_existing);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Version", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(windowsVersion.c_str()),
                             static_cast<DWORD>(windowsVersion.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ~ProbeRunningAs() {
    RegDeleteKeyA(HKEY_CURRENT_USER, keyPath_.c_str());
    std::error_code ignored;
    std::filesystem::remove(TestProgramPath(name_), ignored);
  }
  ProbeRunningAs(const ProbeRunningAs&) = delete;
  ProbeRunningAs& operator=(const ProbeRunningAs&) = delete;

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string keyPath_;
};

struct WindowsCase {
  const char* windowsVersion;  // as Wine names it
  const char* ownVersion;      // what GetVersionExA tells the unmanifested probe
  const char* version;         // what the library's record holds
  const char* build;
  const char* csd;
};

void PrintTo(const WindowsCase& c, std::ostream* os) { *os << c.windowsVersion; }

class WinVersionUnderWine : public testing::TestWithParam<WindowsCase> {};

TEST_P(WinVersionUnderWine, CorrectsOnlyThe62CompatibilityAnswer) {
  const WindowsCase& c = GetParam();
  TestHome home;
  const ProbeRunningAs probe(c.windowsVersion);
  const ProbeResult result = home.RunProgram(probe.name(), {"win-version"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("ownMajor") + "." + result.Value("ownMinor"), c.ownVersion);
  EXPECT_EQ(result.Value("major") + "." + result.Value("minor"), c.version);
  // The build stays what GetVersionExA reported, also where the numbers changed.
  EXPECT_EQ(result.Value("build"), c.build);
  EXPECT_EQ(result.Value("ownBuild"), c.build);
  EXPECT_EQ(result.Value("csd"), c.csd);
  EXPECT_EQ(result.Value("size"), "156");
  EXPECT_EQ(result.Value("platformId"), "2");
  EXPECT_EQ(result.Value("samePointer"), "1");
  EXPECT_EQ(result.output.find("RtlGetVersion failed!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WinVersionUnderWine,
    testing::Values(WindowsCase{"win10", "6.2", "10.0", "9200", ""},
                    WindowsCase{"win81", "6.2", "6.3", "9200", ""},
                    WindowsCase{"win7", "6.1", "6.1", "7601", "Service Pack 1"}),
    [](const testing::TestParamInfo<WindowsCase>& info) { return info.param.windowsVersion; });

#else

TEST(WinVersion, ReportsTheKernelReleaseOnLinux) {
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  unsigned major = 0, minor = 0;
  sscanf(names.release, "%u.%u", &major, &minor);
  TestHome home;
  const ProbeResult result = home.RunProbe({"win-version"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("major"), std::to_string(major));
  EXPECT_EQ(result.Value("minor"), std::to_string(minor));
  EXPECT_EQ(result.Value("size"), "156");
  EXPECT_EQ(result.Value("samePointer"), "1");
}

#endif

// The exact millisecond count for `ticks` at `frequency`, low 32 bits.
uint64_t ExpectedMs(uint64_t ticks, uint64_t frequency) {
  __extension__ typedef unsigned __int128 Wide;
  return static_cast<uint32_t>(Wide{ticks} * 1000 / frequency);
}

TEST(PerfCounter, ConvertsWithTheSystemsFrequency) {
  TestHome home;
  const ProbeResult result = home.RunProbe(
      {"perf-counter", "0", "9999", "10000000", "1000000000", "18446744073709551615"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
#if defined(_WIN32)
  // Wine's counter runs at 10 MHz.
  EXPECT_EQ(result.Value("frequency"), "10000000");
  const uint64_t frequency = 10000000;
#else
  const uint64_t frequency = 1000000000;  // nanoseconds of CLOCK_MONOTONIC
#endif
  for (const uint64_t ticks :
       {uint64_t{0}, uint64_t{9999}, uint64_t{10000000}, uint64_t{1000000000}, UINT64_MAX}) {
    EXPECT_EQ(result.Value("ms." + std::to_string(ticks)),
              std::to_string(ExpectedMs(ticks, frequency)))
        << ticks;
  }
}

}  // namespace
}  // namespace zn::test
