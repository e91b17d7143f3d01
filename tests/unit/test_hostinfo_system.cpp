// test_hostinfo_system.cpp - the Windows version record and the conversion
// of performance-counter ticks, over a fake system that can refuse, fail and
// report what a test needs.

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "fake/fake_platform.h"
#include "hostinfo/hostinfo.h"
#include "znutils.h"

namespace zn::hostinfo {
namespace {

using platform::KernelVersionResult;

// Checks znGetWinVersion, TicksToMilliseconds and znPerfCounterToMs against a fake system whose
// answers each test sets beforehand. The helpers fill the fake's state, the function under test
// runs, and the test compares the result and the fake's call counters. The version record and the
// counter frequency are kept between calls, so the fixture resets the library around each test,
// and the answers have to be set before the first call that asks for them. The tick conversion is
// a plain function of its two arguments and is tested without the fixture.
class SystemQueriesTest : public testing::Test {
 protected:
  // platform_ is built before this body runs and destroyed after the destructor's body, so both
  // resets happen while the fake system is in place.
  SystemQueriesTest() { ResetForTesting(); }
  ~SystemQueriesTest() override { ResetForTesting(); }

  // What GetVersionExA reports: every field set, so that a test sees which
  // ones the correction leaves alone.
  void ReportVersion(uint32_t major, uint32_t minor) {
    OSVERSIONINFOEXA& version = platform_.state().version;
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    version.dwBuildNumber = 9200;
    version.dwPlatformId = 2;
    strcpy(version.szCSDVersion, "Service Pack 1");
    version.wServicePackMajor = 1;
    version.wServicePackMinor = 2;
    version.wSuiteMask = 0x100;
    version.wProductType = 1;
    version.wReserved = 0;
  }

  void KernelAnswers(KernelVersionResult result, uint32_t major = 10, uint32_t minor = 0) {
    platform_.state().kernelResult = result;
    platform_.state().kernelMajor = major;
    platform_.state().kernelMinor = minor;
  }

  // znGetWinVersion, with what it printed.
  const OSVERSIONINFOEXA* GetWinVersion(std::string* printed) {
    // The capture spans just this one call, so the text in *printed cannot come from an earlier
    // query.
    testing::internal::CaptureStdout();
    const OSVERSIONINFOEXA* record = znGetWinVersion();
    *printed = testing::internal::GetCapturedStdout();
    return record;
  }

  fake::ScopedFakePlatform platform_;
};

// --- Windows version ------------------------------------------------------------

struct VersionCase {
  const char* name;
  uint32_t reportedMajor, reportedMinor;
  KernelVersionResult kernel;
  // Tells a record that was right from the start from one that was asked about and left as it was:
  // Windows7 and NoRtlGetVersion both keep their numbers, but only the second costs a kernel
  // query.
  bool kernelAsked;
  uint32_t major, minor;  // in the record
  const char* printed;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings in testing::Test through SystemQueriesTest, so the parameter comes
// from WithParamInterface; TestWithParam would add a second testing::Test base.
class WinVersionTest : public SystemQueriesTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(WinVersionTest, TakesTheKernelNumbersOnlyFor62AndLater6x) {
  const VersionCase& c = GetParam();
  ReportVersion(c.reportedMajor, c.reportedMinor);
  KernelAnswers(c.kernel, 10, 0);
  std::string printed;
  const OSVERSIONINFOEXA* record = GetWinVersion(&printed);

  EXPECT_EQ(platform_.state().calls.queryKernelVersion, c.kernelAsked ? 1 : 0);
  EXPECT_EQ(record->dwMajorVersion, c.major);
  EXPECT_EQ(record->dwMinorVersion, c.minor);
  EXPECT_EQ(printed, c.printed);
  // Everything else is what GetVersionExA reported, on every path.
  OSVERSIONINFOEXA expected = platform_.state().version;
  // ReportVersion does not set the size field; a record obtained in the extended form carries the
  // full structure size there.
  expected.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  expected.dwMajorVersion = c.major;
  expected.dwMinorVersion = c.minor;
  // The whole record is compared as bytes, so a change to the build number, service pack, suite
  // mask or product type fails here without a check of its own.
  EXPECT_EQ(memcmp(record, &expected, sizeof(expected)), 0);
}

// The kernel is asked for major 6 with minor 2 or more: 6.2, 6.3 and 6.9 become 10.0, while 6.1,
// 7.2 and 10.0 stay without a query. If the kernel gives no answer, the reported 6.2 stands, and a
// message is printed for kFailed but not for kUnavailable.
INSTANTIATE_TEST_SUITE_P(
    Systems, WinVersionTest,
    testing::Values(
        VersionCase{"Windows10Unmanifested", 6, 2, KernelVersionResult::kOk, true, 10, 0, ""},
        VersionCase{"Windows81Unmanifested", 6, 3, KernelVersionResult::kOk, true, 10, 0, ""},
        VersionCase{"Later6x", 6, 9, KernelVersionResult::kOk, true, 10, 0, ""},
        VersionCase{"Windows7", 6, 1, KernelVersionResult::kOk, false, 6, 1, ""},
        VersionCase{"Vista", 6, 0, KernelVersionResult::kOk, false, 6, 0, ""},
        VersionCase{"Windows10Manifested", 10, 0, KernelVersionResult::kOk, false, 10, 0, ""},
        VersionCase{"Major7", 7, 2, KernelVersionResult::kOk, false, 7, 2, ""},
        VersionCase{"Xp", 5, 1, KernelVersionResult::kOk, false, 5, 1, ""},
        VersionCase{"NoRtlGetVersion", 6, 2, KernelVersionResult::kUnavailable, true, 6, 2, ""},
        VersionCase{"RtlGetVersionFails", 6, 2, KernelVersionResult::kFailed, true, 6, 2,
                    "RtlGetVersion failed!\r\n"}),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// A failed kernel query is as final as a successful one: the second call returns the same record,
// prints nothing and asks the system nothing.
TEST_F(SystemQueriesTest, WinVersionIsQueriedOnceOnEveryPath) {
  ReportVersion(6, 2);
  KernelAnswers(KernelVersionResult::kFailed);
  std::string printed;
  const OSVERSIONINFOEXA* first = GetWinVersion(&printed);
  EXPECT_EQ(printed, "RtlGetVersion failed!\r\n");

  // The system would answer differently now: the record stays as it was.
  ReportVersion(6, 1);
  KernelAnswers(KernelVersionResult::kOk);
  EXPECT_EQ(GetWinVersion(&printed), first);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(first->dwMinorVersion, 2u);
  EXPECT_EQ(platform_.state().calls.queryVersion, 1);
  EXPECT_EQ(platform_.state().calls.queryKernelVersion, 1);
}

// The first query, made with the extended size, is refused and the second, with the plain size,
// succeeds, which makes the two calls counted below.
TEST_F(SystemQueriesTest, RefusedExtendedRecordIsRetriedInThePlainForm) {
  ReportVersion(6, 2);
  KernelAnswers(KernelVersionResult::kOk, 10, 0);
  platform_.state().versionRejectsExtended = true;
  const OSVERSIONINFOEXA* record = znGetWinVersion();

  EXPECT_EQ(platform_.state().calls.queryVersion, 2);
  // The plain structure has five 32-bit fields and a text of 128 characters: 5 * 4 + 128 = 148
  // bytes.
  EXPECT_EQ(record->dwOSVersionInfoSize, 148u);
  EXPECT_EQ(record->dwMajorVersion, 10u);  // the plain record is corrected too
  EXPECT_EQ(record->dwMinorVersion, 0u);
  EXPECT_EQ(record->dwBuildNumber, 9200u);
  EXPECT_STREQ(record->szCSDVersion, "Service Pack 1");
  // These fields lie behind the first 148 bytes, so the plain form does not fill them; they read 0
  // although ReportVersion set 1, 2, 0x100 and 1.
  EXPECT_EQ(record->wServicePackMajor, 0);
  EXPECT_EQ(record->wServicePackMinor, 0);
  EXPECT_EQ(record->wSuiteMask, 0);
  EXPECT_EQ(record->wProductType, 0);
}

// When both forms fail, the record holds nothing but the plain size, and its major version of 0
// gives no cause to ask the kernel.
TEST_F(SystemQueriesTest, FailedRetryLeavesAnEmptyPlainRecordForGood) {
  ReportVersion(6, 2);
  platform_.state().versionFails = true;
  const OSVERSIONINFOEXA* record = znGetWinVersion();
  OSVERSIONINFOEXA expected{};
  expected.dwOSVersionInfoSize = 148;
  EXPECT_EQ(memcmp(record, &expected, sizeof(expected)), 0);
  EXPECT_EQ(platform_.state().calls.queryKernelVersion, 0);

  // The system would answer now, but the count stays at the two queries of the first call.
  platform_.state().versionFails = false;
  EXPECT_EQ(znGetWinVersion(), record);
  EXPECT_EQ(record->dwMajorVersion, 0u);
  EXPECT_EQ(platform_.state().calls.queryVersion, 2);
}

// --- Ticks to milliseconds ----------------------------------------------------------

struct TicksCase {
  const char* name;
  uint64_t ticks;
  uint64_t ticksPerSecond;
  uint32_t milliseconds;
};

void PrintTo(const TicksCase& c, std::ostream* os) { *os << c.name; }

class TicksToMillisecondsTest : public testing::TestWithParam<TicksCase> {};

// The quotient is ticks * 1000 / ticksPerSecond, rounded down, as if the product could not
// overflow; then its low 32 bits are taken.
TEST_P(TicksToMillisecondsTest, GivesTheLow32BitsOfTheExactQuotient) {
  const TicksCase& c = GetParam();
  EXPECT_EQ(TicksToMilliseconds(c.ticks, c.ticksPerSecond), c.milliseconds);
}

// At this rate a millisecond is 10000 ticks.
constexpr uint64_t k10MHz = 10000000;
// The last count whose product with 1000 fits 64 bits.
constexpr uint64_t kLastUnwrapped = 18446744073709551;

// LastUnwrappedCount: 18446744073709551 / 10000 gives 1844674407370 ms, and less 429 * 2^32 that
// leaves 2133437386. One tick more gives the same millisecond. A frequency of 0 answers 0 instead
// of dividing by it.
INSTANTIATE_TEST_SUITE_P(
    Counts, TicksToMillisecondsTest,
    testing::Values(TicksCase{"OneSecond", k10MHz, k10MHz, 1000}, TicksCase{"Zero", 0, k10MHz, 0},
                    TicksCase{"RemainderDropped", 9999, k10MHz, 0},
                    TicksCase{"OneMillisecond", 10000, k10MHz, 1},
                    TicksCase{"OneAndAHalfSeconds", 15000000, k10MHz, 1500},
                    // 2^32 ms, about 49.7 days, and one more: only the low 32 bits.
                    TicksCase{"Exactly2To32Ms", 42949672960000, k10MHz, 0},
                    TicksCase{"Beyond2To32Ms", 42949672970000, k10MHz, 1},
                    TicksCase{"LastUnwrappedCount", kLastUnwrapped, k10MHz, 2133437386},
                    // Where ticks * 1000 would wrap to 384 and answer 0.
                    TicksCase{"FirstWrappingCount", kLastUnwrapped + 1, k10MHz, 2133437386},
                    TicksCase{"LargestCountAt3GHz", UINT64_MAX, 3000000000, 2816490660},
                    TicksCase{"OneTickPerSecond", 123456789, 1, 3197704712u},
                    // Frequencies whose remainder times 1000 would not fit 64 bits.
                    TicksCase{"HugeFrequency", 29999999999999999, 20000000000000000, 1499},
                    TicksCase{"LargestFrequency", UINT64_MAX - 1, UINT64_MAX, 999},
                    TicksCase{"NoFrequency", 123456789, 0, 0}),
    [](const testing::TestParamInfo<TicksCase>& info) { return info.param.name; });

TEST(TicksToMilliseconds, AgreesWithTheProductFormulaBelowTheWrap) {
  for (const uint64_t ticksPerSecond :
       {uint64_t{1}, uint64_t{3579545}, k10MHz, uint64_t{1000000000}, uint64_t{3700000000}}) {
    // The counts run 1, 10, 37, 118 and so on, covering all magnitudes in few steps. The bound
    // keeps ticks * 1000 within 64 bits, so the simple formula is exact, and the last step past
    // the bound does not overflow either.
    for (uint64_t ticks = 1; ticks <= kLastUnwrapped; ticks = ticks * 3 + 7) {
      ASSERT_EQ(TicksToMilliseconds(ticks, ticksPerSecond),
                static_cast<uint32_t>(ticks * 1000 / ticksPerSecond))
          << ticks << " ticks at " << ticksPerSecond;
    }
  }
}

// 25000 ticks at 10 MHz are 2.5 ms and round down to 2. Had the new frequency of 1000 been used,
// the last call would answer 10000000.
TEST_F(SystemQueriesTest, PerfCounterAsksTheFrequencyOnceItIsKnown) {
  EXPECT_EQ(znPerfCounterToMs(k10MHz), 1000u);
  EXPECT_EQ(znPerfCounterToMs(25000), 2u);
  platform_.state().frequency = 1000;  // not asked again
  EXPECT_EQ(znPerfCounterToMs(k10MHz), 1000u);
  EXPECT_EQ(platform_.state().calls.queryCounterFrequency, 1);
}

// A failed query answers 0 and is not remembered, so the first two calls ask twice; the third asks
// with success, and the fourth uses what it got.
TEST_F(SystemQueriesTest, PerfCounterAsksAgainAfterAFailedQuery) {
  platform_.state().frequencyFails = true;
  EXPECT_EQ(znPerfCounterToMs(k10MHz), 0u);
  EXPECT_EQ(znPerfCounterToMs(k10MHz), 0u);
  EXPECT_EQ(platform_.state().calls.queryCounterFrequency, 2);

  platform_.state().frequencyFails = false;
  EXPECT_EQ(znPerfCounterToMs(k10MHz), 1000u);
  EXPECT_EQ(znPerfCounterToMs(k10MHz), 1000u);
  EXPECT_EQ(platform_.state().calls.queryCounterFrequency, 3);
}

TEST_F(SystemQueriesTest, PerfCounterAnswersZeroForAZeroFrequency) {
  // A query that succeeds is never repeated, even when it reported 0.
  platform_.state().frequency = 0;
  EXPECT_EQ(znPerfCounterToMs(k10MHz), 0u);
  platform_.state().frequency = k10MHz;
  // The kept 0 still decides, even for the largest count and with a usable frequency now on offer.
  EXPECT_EQ(znPerfCounterToMs(UINT64_MAX), 0u);
  EXPECT_EQ(platform_.state().calls.queryCounterFrequency, 1);
}

}  // namespace
}  // namespace zn::hostinfo
