// test_scratch.cpp - the scratch block lent from the real library's heap.

#include <gtest/gtest.h>

#include "harness.h"

namespace zn::test {
namespace {

TEST(Scratch, MadeRefusedGrownAndReusedWithItsContents) {
  TestHome home;
  // One probe process runs the whole sequence, so each result depends on the block state the
  // earlier steps left.
  const ProbeResult result = home.RunProbe({"scratch"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("firstSize"), "1920000");
  // While the block is lent, the reported size is 0, not the lent block's 1920000.
  EXPECT_EQ(result.Value("whileLent"), "0");
  EXPECT_EQ(result.Value("whileLentSize"), "0");
  EXPECT_EQ(result.Value("refused"), "0");
  EXPECT_EQ(result.Value("refusedSize"), "0");
  EXPECT_EQ(result.Value("largestSize"), "14745600");
  // Reuse reports the grown 14745600, not the first 1920000.
  EXPECT_EQ(result.Value("reused"), "1");
  EXPECT_EQ(result.Value("reusedSize"), "14745600");
  EXPECT_EQ(result.Value("contentsKept"), "1");
}

}  // namespace
}  // namespace zn::test
