// test_faults.cpp - every fallible call and every allocation of a scenario
// failed in turn, and what the library promises checked after each.
//
// A scenario runs once with the countdown counting (M calls), then for each
// N in 1..M with the Nth call failing alone, with the Nth and all after it
// failing, and with the Nth cut short where it is a read; then once more
// clean, to show that nothing of the failures stayed behind.

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/fault_countdown.h"
#include "fake/fault_loop.h"
#include "hostinfo/hostinfo.h"
#include "log/log_file.h"
#include "module/attach.h"
#include "scratch/scratch.h"
#include "settings/config.h"
#include "znutils.h"

namespace zn {
namespace {

using fake::FaultMode;
using fake::FaultRun;
using fake::RunEveryFault;

const std::string kMakerFolder = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
const std::string kSettingsPath = kMakerFolder + "\\debug.txt";
const std::string kLogFile = kMakerFolder + "\\gpu_bug\\gpu-.txt";

// Every byte of the record, to compare configurations whole.
std::string Bytes(const ZnConfig& config) {
  return std::string(reinterpret_cast<const char*>(&config), sizeof(config));
}

// --- The load ---------------------------------------------------------------

TEST(EveryFault, TheLoadAppliesEverySettingOrNone) {
  const std::string file =
      "gpu.trace_all\r\ngpu.print_call\r\ngpu.trace_error\r\ngpu.info\r\ngpu.fps\r\n"
      "gpu.console\r\ngpu.version=3\r\ngpu.disable_fence_sync\r\n";
  std::string whole;
  {
    fake::ScopedFakePlatform platform;
    platform.state().directories.insert(kMakerFolder);
    platform.state().files[kSettingsPath] = file;
    testing::internal::CaptureStdout();
    module::AttachProcess(nullptr);
    testing::internal::GetCapturedStdout();
    whole = Bytes(*znGetConfig());
  }
  ZnConfig none;
  memset(&none, 0, sizeof(none));
  std::string printed;
  RunEveryFault("the load", {[&] {
                               fake::State().directories.insert(kMakerFolder);
                               fake::State().files[kSettingsPath] = file;
                               settings::ClearConfig();
                               testing::internal::CaptureStdout();
                             },
                             [] { module::AttachProcess(nullptr); },
                             [&](const FaultRun& run) {
                               printed = testing::internal::GetCapturedStdout();
                               const std::string config = Bytes(*znGetConfig());
                               EXPECT_TRUE(config == whole || config == Bytes(none));
                               if (run.failAt == 0) EXPECT_EQ(config, whole);
                               if (config == Bytes(none)) EXPECT_EQ(printed, "");
                               EXPECT_EQ(fake::OpenFileCount(), 0);
                               settings::ClearConfig();
                             }});
}

// --- The log ----------------------------------------------------------------

// What the log may hold: `old` (or, when it was over the limit, nothing of
// it: the file made anew), then whole lines of those written, in order. A
// log over the limit whose size cannot be read is kept and written to, as
// log_file.cpp says.
void ExpectWholeLines(const std::string& content, const std::string& old, bool overLimit,
                      const std::vector<std::string>& lines) {
  std::string rest = content;
  if (content.compare(0, old.size(), old) == 0) {
    rest = content.substr(old.size());
  } else {
    EXPECT_TRUE(overLimit) << "the old bytes are gone";
  }
  size_t next = 0;
  for (size_t at = 0; at < rest.size();) {
    const size_t end = rest.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a torn line: " << rest.substr(at);
    const std::string line = rest.substr(at, end + 2 - at);
    while (next < lines.size() && lines[next] != line) ++next;
    ASSERT_LT(next, lines.size()) << "not a line that was written, or out of order: " << line;
    ++next;
    at = end + 2;
  }
}

struct LogCase {
  const char* name;
  size_t oldSize;
  bool console;
};

class EveryLogFault : public testing::TestWithParam<LogCase> {};

TEST_P(EveryLogFault, TheLogHoldsItsOldBytesAndWholeLines) {
  const LogCase& param = GetParam();
  const std::string old = std::string(param.oldSize - 2, 'o') + "\r\n";
  const bool overLimit = param.oldSize > log::kSizeLimit;
  const std::vector<std::string> lines = {"first  line 1\r\n", "second  a longer line 2\r\n",
                                          "third  3\r\n"};
  RunEveryFault(param.name, {[&] {
                               log::ResetForTesting();
                               fake::State().directories.insert(kMakerFolder);
                               fake::State().directories.insert(kMakerFolder + "\\gpu_bug");
                               fake::State().files[kLogFile] = old;
                               ZnConfig config;
                               memset(&config, 0, sizeof(config));
                               config.console = param.console ? 1 : 0;
                               settings::ReplaceConfig(config);
                               testing::internal::CaptureStdout();
                             },
                             [] {
                               LogWrite(true, "first", "line %d", 1);
                               LogWrite(true, "second", "a longer line %d", 2);
                               LogWrite(true, "third", "%d", 3);
                             },
                             [&](const FaultRun& run) {
                               const std::string printed = testing::internal::GetCapturedStdout();
                               log::ResetForTesting();
                               settings::ClearConfig();
                               EXPECT_EQ(fake::OpenFileCount(), 0);
                               const std::string content = fake::State().files[kLogFile];
                               ExpectWholeLines(content, old, overLimit, lines);
                               // The console echoes every line while the log is open,
                               // and none when it is silent for want of a file.
                               const std::string all = lines[0] + lines[1] + lines[2];
                               if (param.console)
                                 EXPECT_TRUE(printed == all || printed == "") << printed;
                               else
                                 EXPECT_EQ(printed, "");
                               if (param.console && run.failAt == 0) EXPECT_EQ(printed, all);
                               if (run.failAt == 0)
                                 EXPECT_EQ(content,
                                           (overLimit ? "" : old) + lines[0] + lines[1] + lines[2]);
                             }});
}

INSTANTIATE_TEST_SUITE_P(
    Logs, EveryLogFault,
    testing::Values(LogCase{"UnderTheLimit", 100, false},
                    LogCase{"UnderTheLimitWithConsole", 100, true},
                    LogCase{"OverTheLimit", log::kSizeLimit + 10, false},
                    LogCase{"OverTheLimitWithConsole", log::kSizeLimit + 10, true}),
    [](const testing::TestParamInfo<LogCase>& info) { return info.param.name; });

// --- The scratch block --------------------------------------------------------

TEST(EveryFault, TheScratchBlockIsReleasedAndAFailedGrowthKeepsTheOldOne) {
  unsigned char* small = nullptr;
  unsigned char* large = nullptr;
  RunEveryFault("the scratch block", {[&] {
                                        scratch::ResetForTesting();
                                        small = large = nullptr;
                                      },
                                      [&] {
                                        int32_t size = 0;
                                        small = znGetBuffer(1000, &size);
                                        if (small != nullptr) znReleaseBuffer(small);
                                        large = znGetBuffer(6000000, &size);
                                        if (large != nullptr) znReleaseBuffer(large);
                                      },
                                      [&](const FaultRun& run) {
                                        int32_t size = 0;
                                        const int allocations = fake::State().calls.allocateBlock;
                                        unsigned char* again = znGetBuffer(1000, &size);
                                        ASSERT_NE(again, nullptr) << "the flag is still taken";
                                        // A block made before is lent again as it is, never made
                                        // anew.
                                        if (large != nullptr || small != nullptr) {
                                          EXPECT_EQ(again, large != nullptr ? large : small);
                                          EXPECT_EQ(fake::State().calls.allocateBlock, allocations)
                                              << "the old block was not kept";
                                        }
                                        znReleaseBuffer(again);
                                        if (run.failAt == 0) EXPECT_NE(large, nullptr);
                                        scratch::ResetForTesting();
                                      }});
}

// --- The system queries ---------------------------------------------------------

TEST(EveryFault, AFailedVersionQueryIsNotAskedAgain) {
  OSVERSIONINFOEXA first{};
  RunEveryFault("the Windows version",
                {[] {
                   hostinfo::ResetForTesting();
                   fake::State().version.dwMajorVersion = 6;
                   fake::State().version.dwMinorVersion = 2;
                   fake::State().version.dwBuildNumber = 9200;
                   fake::State().kernelResult = platform::KernelVersionResult::kOk;
                   fake::State().kernelMajor = 10;
                   fake::State().kernelMinor = 0;
                 },
                 [&] { first = *znGetWinVersion(); },
                 [&](const FaultRun& run) {
                   const fake::CallCounts before = fake::State().calls;
                   const OSVERSIONINFOEXA* version = znGetWinVersion();
                   EXPECT_EQ(memcmp(version, &first, sizeof(first)), 0);
                   EXPECT_EQ(fake::State().calls.queryVersion, before.queryVersion);
                   EXPECT_EQ(fake::State().calls.queryKernelVersion, before.queryKernelVersion);
                   if (run.failAt == 0) EXPECT_EQ(version->dwMajorVersion, 10u);
                   hostinfo::ResetForTesting();
                 }});
}

TEST(EveryFault, AFailedFrequencyQueryIsAskedAgain) {
  uint32_t first = 0;
  RunEveryFault("the counter conversion", {[] {
                                             hostinfo::ResetForTesting();
                                             fake::State().frequency = 1000000;
                                           },
                                           [&] { first = znPerfCounterToMs(5000000); },
                                           [&](const FaultRun&) {
                                             const int asked =
                                                 fake::State().calls.queryCounterFrequency;
                                             EXPECT_TRUE(first == 5000u || first == 0u) << first;
                                             EXPECT_EQ(znPerfCounterToMs(5000000), 5000u);
                                             EXPECT_EQ(fake::State().calls.queryCounterFrequency,
                                                       asked + (first == 0 ? 1 : 0));
                                             hostinfo::ResetForTesting();
                                           }});
}

}  // namespace
}  // namespace zn
