// test_guest.cpp - the guest application's identity and the active
// application info from the real library, driven by a client that writes
// g_znGlobal.capture2DAppName as the other modules do.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace zn::test {
namespace {

// Runs the probe's guest, capture2d and active-info commands and checks the key=value lines it
// prints. Each RunProbe call is a new process, so the state starts empty and the "before" values
// can be checked again for every name.
TEST(GuestIdentity, RegisteredNameAndListedPackages) {
  TestHome home;
  for (const auto& [name, listed] :
       {std::pair<std::string, const char*>{"com.tencent.tmgp.pubgmhdce", "1"},
        {"com.tencent.tmgp.pubgmh", "0"}}) {
    const ProbeResult result = home.RunProbe({"guest", name});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Value("nameBefore"), "");
    EXPECT_EQ(result.Value("listedBefore"), "0");
    EXPECT_EQ(result.Value("name"), name);
    EXPECT_EQ(result.Value("samePointer"), "1");
    // The two names differ only in their ending, so a match on the shared beginning would wrongly
    // list the second.
    EXPECT_EQ(result.Value("listed"), listed) << name;
    EXPECT_EQ(result.Value("nameAfterNull"), "");
  }
}

TEST(Capture2D, CachedPerContextThroughTheGlobalRecord) {
  TestHome home;
  const ProbeResult result =
      home.RunProbe({"capture2d", "com.example.paint", "com.example.paint", "com.example.other"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("emptyName"), "0");
  EXPECT_EQ(result.Value("a"), "1");
  EXPECT_EQ(result.Value("aAgain"), "1");
  // Still one call after two queries: the repeat was answered from the cache.
  EXPECT_EQ(result.Value("callsAfterA"), "1");
  EXPECT_EQ(result.Value("aAfterRename"), "1");  // the cached answer, on purpose
  EXPECT_EQ(result.Value("b"), "0");
  EXPECT_EQ(result.Value("aAfterB"), "0");
  // The first query, the one for b and the return to a make three calls. Going back to a asks
  // again and now gets 0, so b's answer had replaced the cached one.
  EXPECT_EQ(result.Value("calls"), "3");
}

TEST(ActiveInfo, CountsEverySet) {
  TestHome home;
  const ProbeResult result = home.RunProbe(
      {"active-info", "com.example 1920x1080", "com.example 1920x1080", std::string(1500, 'x')});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.Value("textBefore"), "");
  EXPECT_EQ(result.Value("counterBefore"), "0");
  EXPECT_EQ(result.Value("text1"), "com.example 1920x1080");
  // Setting the same text twice still counts twice, so the counter tracks sets, not changes.
  EXPECT_EQ(result.Value("counter1"), "2");
  // The 1500 characters are cut to 1023, and the cut text still counts as the third set.
  EXPECT_EQ(result.Value("text2"), std::string(1023, 'x'));
  EXPECT_EQ(result.Value("counter2"), "3");
  EXPECT_EQ(result.Value("samePointer2"), "1");
}

}  // namespace
}  // namespace zn::test
