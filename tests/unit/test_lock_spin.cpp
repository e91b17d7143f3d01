// test_lock_spin.cpp - the log lock's spin count follows the cores that the
// process may run on: none for one core, whichever it is, and the spin count
// for two or more, or when the system did not say.

#include <gtest/gtest.h>

#include "platform/win32/lock_spin.h"

namespace zn::platform {
namespace {

struct SpinCase {
  const char* name;
  uint64_t processMask;
  uint32_t spinCount;
};

class LogLockSpinCountTest : public testing::TestWithParam<SpinCase> {};

TEST_P(LogLockSpinCountTest, SpinsOnlyWhereTheOwnerCanRunBesideTheWaiter) {
  EXPECT_EQ(LockSpinCount(GetParam().processMask), GetParam().spinCount);
}

INSTANTIATE_TEST_SUITE_P(Masks, LogLockSpinCountTest,
                         testing::Values(SpinCase{"FirstCoreOnly", 0x1, 0},
                                         SpinCase{"SecondCoreOnly", 0x2, 0},
                                         SpinCase{"LastCoreOnly", uint64_t{1} << 63, 0},
                                         SpinCase{"TwoCores", 0x3, kLockSpinCount},
                                         SpinCase{"TwoCoresApart", 0x101, kLockSpinCount},
                                         SpinCase{"FourCores", 0xF, kLockSpinCount},
                                         SpinCase{"EveryCore", ~uint64_t{0}, kLockSpinCount},
                                         SpinCase{"Unknown", 0, kLockSpinCount}),
                         [](const testing::TestParamInfo<SpinCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace zn::platform
