// test_activeinfo.cpp - the active application info and its change counter.

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "guest/guest.h"
#include "znutils.h"

namespace zn::guest {
namespace {

// Checks that setting the active application info stores the text and moves a change counter by
// one, and that the getter hands back both. Text and counter outlive a single test, so the fixture
// resets them before and after the test body, and expected counts start from 0. The tests go from
// plain counting through the fixed pointer, the length limit and null to the wrap of the counter.
class ActiveInfoTest : public testing::Test {
 protected:
  ActiveInfoTest() { ResetForTesting(); }
  ~ActiveInfoTest() override { ResetForTesting(); }

  static uint32_t Counter() {
    // The odd start value shows up in the result if the getter leaves the counter unwritten; a
    // start of 0 would pass for a fresh count.
    uint32_t counter = 0xDEADBEEF;
    znGetActiveAppInfo(&counter);
    return counter;
  }
};

TEST_F(ActiveInfoTest, EverySetCountsEvenWithTheSameOrAnEmptyText) {
  EXPECT_STREQ(znGetActiveAppInfo(nullptr), "");
  EXPECT_EQ(Counter(), 0u);

  znSetActiveAppInfo("com.example 1920x1080");
  znSetActiveAppInfo("com.example 1920x1080");
  EXPECT_STREQ(znGetActiveAppInfo(nullptr), "com.example 1920x1080");
  EXPECT_EQ(Counter(), 2u);

  znSetActiveAppInfo("");
  EXPECT_STREQ(znGetActiveAppInfo(nullptr), "");
  EXPECT_EQ(Counter(), 3u);
}

TEST_F(ActiveInfoTest, TheTextLivesBehindOnePointer) {
  const char* const info = znGetActiveAppInfo(nullptr);
  znSetActiveAppInfo("first, the longer text");
  znSetActiveAppInfo("second");
  uint32_t counter = 0;
  EXPECT_EQ(znGetActiveAppInfo(&counter), info);
  EXPECT_STREQ(info, "second");
  EXPECT_EQ(counter, 2u);
  // Handing the library's own text back keeps it.
  znSetActiveAppInfo(info);
  EXPECT_STREQ(info, "second");
}

TEST_F(ActiveInfoTest, LongTextsAreCutTo1023AndCounted) {
  for (const size_t length : {size_t{1023}, size_t{1024}, size_t{5000}}) {
    const std::string text(length, 'i');
    const uint32_t before = Counter();
    znSetActiveAppInfo(text.c_str());
    EXPECT_EQ(std::string(znGetActiveAppInfo(nullptr)), text.substr(0, 1023)) << length;
    EXPECT_EQ(Counter(), before + 1) << length;
  }
}

TEST_F(ActiveInfoTest, NullTextIsIgnoredAndNotCounted) {
  znSetActiveAppInfo("kept");
  znSetActiveAppInfo(nullptr);
  EXPECT_STREQ(znGetActiveAppInfo(nullptr), "kept");
  EXPECT_EQ(Counter(), 1u);
}

TEST_F(ActiveInfoTest, CounterWrapsAfter2To32Sets) {
  // Two sets then lead from 4294967294 to 4294967295 and on to 0, so a count of 0 does not prove
  // that nothing was ever set.
  SetChangeCounterForTesting(UINT32_MAX - 1);  // as after 2^32 - 2 sets
  znSetActiveAppInfo("");
  EXPECT_EQ(Counter(), UINT32_MAX);
  znSetActiveAppInfo("x");
  EXPECT_EQ(Counter(), 0u);
  EXPECT_STREQ(znGetActiveAppInfo(nullptr), "x");
  znSetActiveAppInfo("y");
  EXPECT_EQ(Counter(), 1u);
}

}  // namespace
}  // namespace zn::guest
