// system_queries.cpp - the Windows version and performance-counter ticks.
//
// Each answer is asked of the system on first use and kept: the version
// record once, whatever the queries gave; the counter frequency until a query
// succeeds. Systems that report 6.2 or a later 6.x through the ordinary
// version query may be answering a compatibility value, so the kernel's own
// numbers replace the major and minor version there.

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "hostinfo/hostinfo.h"
#include "platform/platform.h"
#include "platform/run_once.h"
#include "znutils.h"

namespace zn::hostinfo {
namespace {

OSVERSIONINFOEXA g_version;
// One thread queries and fills the record, which g_queryVersion publishes
// whole. A thread that comes while the record is being filled waits for it
// rather than hand out a record that another thread is still writing (the
// uncorrected 6.2 for a moment, say); the queries take microseconds.
platform::RunOnce g_queryVersion;
// Set only after the frequency it guards, with a release store, so that a
// thread that finds it set also finds the frequency. Two first calls at once
// may both query; they store the same answer.
std::atomic<uint64_t> g_ticksPerSecond{0};
std::atomic<bool> g_frequencyKnown{false};

// The platform's record is the exported one, byte for byte.
static_assert(sizeof(platform::VersionRecord) == sizeof(OSVERSIONINFOEXA) &&
                  offsetof(platform::VersionRecord, servicePack) ==
                      offsetof(OSVERSIONINFOEXA, szCSDVersion) &&
                  offsetof(platform::VersionRecord, productType) ==
                      offsetof(OSVERSIONINFOEXA, wProductType),
              "the platform's version record is OSVERSIONINFOEXA");

// Asks with the record as it stands, which the query fills in place.
bool AskVersion(uint32_t recordSize) {
  platform::VersionRecord record;
  g_version.dwOSVersionInfoSize = recordSize;
  memcpy(&record, &g_version, sizeof(record));
  const bool answered = platform::QueryVersion(&record);
  memcpy(&g_version, &record, sizeof(record));
  return answered;
}

void QueryWindowsVersion() {
  // OSVERSIONINFOA, the record without its extended tail, is what older
  // systems accept where they refuse the extended one.
  if (!AskVersion(sizeof(OSVERSIONINFOEXA)))
    AskVersion(platform::kPlainVersionRecordSize);  // a refusal leaves the record empty
  if (g_version.dwMajorVersion != 6 || g_version.dwMinorVersion < 2) return;
  uint32_t major = 0;
  uint32_t minor = 0;
  // not covered: the switch's implicit default
  switch (platform::QueryKernelVersion(&major, &minor)) {
    case platform::KernelVersionResult::kOk:
      // Only the two numbers: the build and the rest stay as first reported.
      g_version.dwMajorVersion = major;
      g_version.dwMinorVersion = minor;
      break;
    case platform::KernelVersionResult::kFailed:
      printf("RtlGetVersion failed!\r\n");
      fflush(stdout);
      break;
    case platform::KernelVersionResult::kUnavailable:
      break;
  }
}

}  // namespace

// part * factor / whole, rounded down, for part < whole, where part * factor
// may not fit 64 bits: Visual C++ has no 128-bit integer, so it is long
// division over the factor's bits, the running value kept as quotient and
// remainder (remainder < whole), which never wrap.
static uint64_t ScaledFraction(uint64_t part, uint32_t factor, uint64_t whole) {
  uint64_t quotient = 0, remainder = 0;
  // Adds `value` (< whole) to the running value.
  auto add = [&](uint64_t value) {
    if (remainder >= whole - value) {
      remainder -= whole - value;
      ++quotient;
    } else {
      remainder += value;
    }
  };
  for (int bit = 31; bit >= 0; --bit) {
    quotient *= 2;
    add(remainder);  // doubles the remainder
    if ((factor >> bit) & 1) add(part);
  }
  return quotient;
}

uint32_t TicksToMilliseconds(uint64_t ticks, uint64_t ticksPerSecond) {
  if (ticksPerSecond == 0) return 0;
  // Whole seconds and the remainder apart, so that no product wraps: ticks *
  // 1000 would for counts above 2^64 / 1000, which a counter at the
  // processor's clock rate reaches within weeks. Only the low 32 bits are
  // answered, so the seconds' product may wrap freely.
  const uint64_t seconds = ticks / ticksPerSecond;
  const uint64_t rest = ticks % ticksPerSecond;
  // No real counter runs faster than 2^64 / 1000 ticks a second; kept exact
  // all the same.
  const uint64_t restMs = ticksPerSecond <= UINT64_MAX / 1000
                              ? rest * 1000 / ticksPerSecond
                              : ScaledFraction(rest, 1000, ticksPerSecond);
  return static_cast<uint32_t>(seconds * 1000 + restMs);
}

namespace internal {
void ResetSystemQueries() {
  memset(&g_version, 0, sizeof(g_version));
  g_queryVersion.ResetForTesting();
  g_ticksPerSecond.store(0);
  g_frequencyKnown.store(false);
}
}  // namespace internal

}  // namespace zn::hostinfo

using namespace zn::hostinfo;

const OSVERSIONINFOEXA* znGetWinVersion() {
  g_queryVersion.Run([]() noexcept { QueryWindowsVersion(); });
  return &g_version;
}

uint32_t znPerfCounterToMs(uint64_t nTicks) {
  if (!g_frequencyKnown.load(std::memory_order_acquire)) {
    int64_t frequency = 0;
    if (zn::platform::QueryCounterFrequency(&frequency)) {
      g_ticksPerSecond.store(static_cast<uint64_t>(frequency), std::memory_order_relaxed);
      g_frequencyKnown.store(true, std::memory_order_release);
    }
  }
  return TicksToMilliseconds(nTicks, g_ticksPerSecond.load(std::memory_order_relaxed));
}
