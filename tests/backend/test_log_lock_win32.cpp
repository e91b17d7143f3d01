// test_log_lock_win32.cpp - the Win32 backend's log lock as the system sets
// it up: confined by its affinity mask to one core, the process gets a
// critical section without a spin count; on two cores, one with the spin
// count. The backend is compiled into this program, so the section's own
// fields are read.

#include <gtest/gtest.h>

#include "platform/win32/lock_spin.h"
#include "platform/win32/windows_support.h"

namespace zn::platform {
namespace {

// The process's affinity, given back when the test ends.
class AffinityTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process_, &system_));
  }
  void TearDown() override { SetProcessAffinityMask(GetCurrentProcess(), process_); }

  // The lowest `count` cores of those the process may run on; 0 when it
  // has fewer.
  DWORD_PTR LowestCores(int count) const {
    DWORD_PTR mask = 0;
    for (DWORD_PTR rest = process_; rest != 0 && count > 0; rest &= rest - 1, --count)
      mask |= rest & (~rest + 1);
    return count == 0 ? mask : 0;
  }

  DWORD_PTR process_ = 0;
  DWORD_PTR system_ = 0;
};

// The spin count that the section holds (its top bit is a flag of the system's).
ULONG_PTR SpinCountOfANewLock() {
  Lock lock;
  InitLock(&lock);
  CRITICAL_SECTION* section = reinterpret_cast<CRITICAL_SECTION*>(lock.storage);
  const ULONG_PTR spinCount = section->SpinCount & 0x00FFFFFF;
  DeleteCriticalSection(section);
  return spinCount;
}

TEST_F(AffinityTest, LogLockSpinsOnTwoCoresAndNotOnOne) {
  const DWORD_PTR twoCores = LowestCores(2);
  if (twoCores == 0) GTEST_SKIP() << "the process may run on one core only";
  struct {
    const char* name;
    DWORD_PTR mask;
    ULONG_PTR spinCount;
  } const cases[] = {{"one core", LowestCores(1), 0},
                     {"two cores", twoCores, kLockSpinCount},
                     {"one core again", twoCores & ~LowestCores(1), 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), c.mask)) << c.name;
    DWORD_PTR now = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system));
    ASSERT_EQ(now, c.mask) << c.name << ": the system kept another mask";
    EXPECT_EQ(SpinCountOfANewLock(), c.spinCount) << c.name;
  }
}

}  // namespace
}  // namespace zn::platform
