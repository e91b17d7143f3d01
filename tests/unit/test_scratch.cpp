// test_scratch.cpp - lending the scratch block: size classes, the in-use
// flag, reuse, growth, and growth that fails.

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include "fake/fake_platform.h"
#include "scratch/scratch.h"
#include "znutils.h"

namespace zn::scratch {
namespace {

// --- Size classes ----------------------------------------------------------------

struct ClassCase {
  const char* name;
  int32_t request;
  int32_t sizeClass;  // 0: refused
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is reported by
// its name and not as a dump of the struct's bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class SizeClassTest : public testing::TestWithParam<ClassCase> {};

// Strictly greater means that a request equal to a class moves up one: 1919999 takes 1920000, but
// 1920000 takes 2073600. A request of 14745600 has no class above it and gets 0, the refusal.
TEST_P(SizeClassTest, TakesTheSmallestClassStrictlyGreater) {
  EXPECT_EQ(ChooseSizeClass(GetParam().request), GetParam().sizeClass);
}

// Requests sit on the class edges and just beside them, where a mix-up of < and <= would show. The
// lambda's names become part of the test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Requests, SizeClassTest,
    testing::Values(
        ClassCase{"Smallest", INT32_MIN, 1920000}, ClassCase{"MinusOne", -1, 1920000},
        ClassCase{"Zero", 0, 1920000}, ClassCase{"Small", 100, 1920000},
        ClassCase{"BelowClass1", 1919999, 1920000}, ClassCase{"EqualToClass1", 1920000, 2073600},
        ClassCase{"EqualToClass2", 2073600, 3686400}, ClassCase{"EqualToClass3", 3686400, 5760000},
        ClassCase{"EqualToClass4", 5760000, 8294400}, ClassCase{"Class5", 8000000, 8294400},
        ClassCase{"EqualToClass5", 8294400, 14745600}, ClassCase{"BelowClass6", 14745599, 14745600},
        ClassCase{"EqualToClass6", 14745600, 0}, ClassCase{"AboveClass6", 14745601, 0},
        ClassCase{"Largest", INT32_MAX, 0}),
    [](const testing::TestParamInfo<ClassCase>& info) { return info.param.name; });

// --- Lending ------------------------------------------------------------------------

class ScratchTest : public testing::Test {
 protected:
  // The block and its in-use flag outlive a test, so both ends reset them. This body runs after
  // platform_ is built and the destructor's body before platform_ goes, so both resets meet the
  // fake platform.
  ScratchTest() { ResetForTesting(); }
  ~ScratchTest() override { ResetForTesting(); }

  // znGetBuffer, with its reported size checked against its answer.
  unsigned char* Get(int32_t size, int32_t* reported) {
    *reported = -1;
    unsigned char* block = znGetBuffer(size, reported);
    // A null block must come with size 0 and a real block with a nonzero size. The -1 stored
    // before the call makes a refusal that leaves the size unwritten fail here.
    EXPECT_EQ(block == nullptr, *reported == 0) << "size " << *reported;
    return block;
  }

  fake::ScopedFakePlatform platform_;
  int32_t size_ = 0;
};

TEST_F(ScratchTest, FirstRequestMakesTheBlockOfItsClass) {
  unsigned char* block = Get(100, &size_);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size_, 1920000);
  block[0] = 1;
  block[size_ - 1] = 2;  // the whole reported size is the caller's
  EXPECT_EQ(platform_.state().calls.allocateBlock, 1);
  EXPECT_EQ(platform_.state().calls.freeBlock, 0);
}

TEST_F(ScratchTest, OneHolderAtATime) {
  unsigned char* held = Get(100, &size_);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Get(100, &size_), nullptr);
  // A free block would serve -1 as a class 1 request, so this null comes from the flag and not
  // from the size.
  EXPECT_EQ(Get(-1, &size_), nullptr);
  znReleaseBuffer(held);
  EXPECT_EQ(Get(100, &size_), held);
}

TEST_F(ScratchTest, ReleaseFreesTheFlagWhateverItIsGiven) {
  int other = 0;
  for (unsigned char* argument :
       {static_cast<unsigned char*>(nullptr), reinterpret_cast<unsigned char*>(&other)}) {
    // The second round also proves that the first round's release, given null, really freed the
    // flag.
    ASSERT_NE(Get(100, &size_), nullptr);
    znReleaseBuffer(argument);
  }
  // Releases with nothing lent change nothing.
  znReleaseBuffer(nullptr);
  znReleaseBuffer(nullptr);
  unsigned char* block = Get(100, &size_);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(size_, 1920000);
  // One allocation covers all three loans: a release ends the loan but keeps the block for the
  // next caller.
  EXPECT_EQ(platform_.state().calls.allocateBlock, 1);
}

TEST_F(ScratchTest, RefusedRequestLeavesTheFlagAsItWas) {
  // Equal to the largest class, so no class is strictly greater and the request is refused.
  EXPECT_EQ(Get(14745600, &size_), nullptr);
  unsigned char* held = Get(100, &size_);  // was free, still free
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Get(14745600, &size_), nullptr);
  EXPECT_EQ(Get(100, &size_), nullptr);  // was held, still held
  znReleaseBuffer(held);
  EXPECT_EQ(platform_.state().calls.allocateBlock, 1);
}

TEST_F(ScratchTest, SmallerRequestReusesTheLargerBlockAndReportsItsSize) {
  unsigned char* large = Get(8000000, &size_);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(size_, 8294400);
  memset(large, 0x5A, 16);
  znReleaseBuffer(large);

  // Alone, 100 would take class 1, yet the larger block serves it and reports its own size.
  // 8294399 is the largest request this block can serve; 8294400 would need the next class.
  for (const int32_t request : {100, 8294399}) {
    EXPECT_EQ(Get(request, &size_), large);
    EXPECT_EQ(size_, 8294400);
    EXPECT_EQ(large[15], 0x5A);  // never cleared
    znReleaseBuffer(large);
  }
  EXPECT_EQ(platform_.state().calls.allocateBlock, 1);
}

TEST_F(ScratchTest, GrowthAllocatesTheNewBlockBeforeFreeingTheOld) {
  ASSERT_NE(Get(100, &size_), nullptr);
  znReleaseBuffer(nullptr);
  ASSERT_EQ(platform_.state().calls.freeBlock, 0);

  // These counts show one allocation and one free but not their order; the failed growth test
  // below shows that, as freeBlock stays at 0 there when the new block cannot be had.
  unsigned char* grown = Get(1920000, &size_);  // equal to class 1: takes class 2
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(size_, 2073600);
  EXPECT_EQ(platform_.state().calls.allocateBlock, 2);
  EXPECT_EQ(platform_.state().calls.freeBlock, 1);
  znReleaseBuffer(grown);
  EXPECT_EQ(Get(0, &size_), grown);
  EXPECT_EQ(size_, 2073600);
}

TEST_F(ScratchTest, FailedGrowthFreesTheFlagAndKeepsTheOldBlock) {
  unsigned char* old = Get(100, &size_);
  ASSERT_NE(old, nullptr);
  // Nine bytes take in the closing NUL, which the string comparison after the failed growth relies
  // on.
  memcpy(old, "contents", 9);
  znReleaseBuffer(old);

  platform_.state().failAllocationsFrom = 2073600;
  // This request needs the 5760000 class, which lies above the failure threshold, while the
  // existing block of 1920000 is too small for it.
  EXPECT_EQ(Get(5000000, &size_), nullptr);
  EXPECT_EQ(platform_.state().calls.freeBlock, 0);

  // The flag is free again, and the old block still serves what it fits.
  EXPECT_EQ(Get(1000, &size_), old);
  EXPECT_EQ(size_, 1920000);
  EXPECT_STREQ(reinterpret_cast<char*>(old), "contents");
  znReleaseBuffer(old);

  platform_.state().failAllocationsFrom = SIZE_MAX;
  unsigned char* grown = Get(5000000, &size_);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(size_, 5760000);
}

TEST_F(ScratchTest, FailedFirstAllocationLeavesNoBlock) {
  platform_.state().failAllocationsFrom = 0;
  EXPECT_EQ(Get(100, &size_), nullptr);
  EXPECT_EQ(Get(100, &size_), nullptr);  // not held: the allocation is tried again
  // The fake counts attempts, failed ones included, so two calls show that the first failure left
  // the flag free.
  EXPECT_EQ(platform_.state().calls.allocateBlock, 2);
  platform_.state().failAllocationsFrom = SIZE_MAX;
  EXPECT_NE(Get(100, &size_), nullptr);
}

TEST_F(ScratchTest, NullSizeTargetIsTolerated) {
  unsigned char* block = znGetBuffer(100, nullptr);
  ASSERT_NE(block, nullptr);
  // Both refusals, for a held block and for a size without a class, must also cope with having
  // nowhere to report the size 0.
  EXPECT_EQ(znGetBuffer(100, nullptr), nullptr);
  EXPECT_EQ(znGetBuffer(14745600, nullptr), nullptr);
  znReleaseBuffer(block);
  EXPECT_EQ(Get(100, &size_), block);
  EXPECT_EQ(size_, 1920000);
}

}  // namespace
}  // namespace zn::scratch
