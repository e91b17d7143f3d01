// test_guest.cpp - the guest application's name, the listed packages and the
// capture-2D check with its one-entry cache.

#include <gtest/gtest.h>
#include <string.h>

#include <stdexcept>
#include <string>

#include "guest/guest.h"
#include "znutils.h"

namespace zn::guest {
namespace {

// --- Listed packages -----------------------------------------------------------

struct PackageCase {
  const char* name;
  std::string guest;
  bool listed;
};

void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }

class ListedPackageTest : public testing::TestWithParam<PackageCase> {};

TEST_P(ListedPackageTest, ComparesWholeTexts) {
  EXPECT_EQ(IsListedPackage(GetParam().guest.c_str()), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ListedPackageTest,
    testing::Values(PackageCase{"First", "com.tencent.tmgp.pubgmhd", true},
                    PackageCase{"Second", "com.tencent.tmgp.ig", true},
                    // The first name is a prefix of the third; the fourth of both.
                    PackageCase{"ThirdDespiteFirstAsPrefix", "com.tencent.tmgp.pubgmhdce", true},
                    PackageCase{"FourthAsPrefixOfOthers", "com.tencent.tmgp.pubgm", true},
                    PackageCase{"OtherCase", "com.tencent.tmgp.PUBGMHD", false},
                    PackageCase{"TrailingBlank", "com.tencent.tmgp.ig ", false},
                    PackageCase{"LeadingBlank", " com.tencent.tmgp.ig", false},
                    PackageCase{"CutShort", "com.tencent.tmgp.i", false},
                    PackageCase{"LongerThanListed", "com.tencent.tmgp.pubgmhdc", false},
                    PackageCase{"Empty", "", false}),
    [](const testing::TestParamInfo<PackageCase>& info) { return info.param.name; });

// --- Capture-2D names -------------------------------------------------------------

struct NameCase {
  const char* name;
  std::string field;  // padded with NULs to the field's 256 bytes
  std::string guest;
  bool equal;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class Capture2DNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(Capture2DNameTest, EqualOnlyAsWholeTexts) {
  char field[kCapture2DNameSize] = {};
  GetParam().field.copy(field, sizeof(field));
  EXPECT_EQ(IsCapture2DName(field, GetParam().guest.c_str()), GetParam().equal);
}

const std::string k255(255, 'n');

INSTANTIATE_TEST_SUITE_P(
    Names, Capture2DNameTest,
    testing::Values(NameCase{"Same", "com.example.paint", "com.example.paint", true},
                    NameCase{"GuestIsPrefix", "com.example.paint", "com.example", false},
                    NameCase{"GuestGoesOn", "com.example", "com.example.paint", false},
                    NameCase{"CaseCounts", "com.example", "com.Example", false},
                    NameCase{"EightBitBytes", "caf\xE9", "caf\xE9", true},
                    NameCase{"EightBitDiffers", "caf\xE9", "caf\xC9", false},
                    NameCase{"LongestName", k255, k255, true},
                    NameCase{"LongestNameGuestLonger", k255, k255 + "n", false},
                    // 256 bytes and no NUL: names nothing, never read beyond.
                    NameCase{"NoNulInField", k255 + "n", k255 + "n", false}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// --- The stateful exports --------------------------------------------------------

// The guest-name function the tests register: answers `g_guestName` and
// counts its calls.
const char* g_guestName = "";
int g_guestNameCalls = 0;
const char* CountingGuestName() {
  ++g_guestNameCalls;
  return g_guestName;
}
const char* NullGuestName() { return nullptr; }

// Throws on the call after `g_throwNext` is set, and answers as
// CountingGuestName does otherwise.
bool g_throwNext = false;
const char* ThrowOnceGuestName() {
  ++g_guestNameCalls;
  if (g_throwNext) {
    g_throwNext = false;
    throw std::runtime_error("no guest yet");
  }
  return g_guestName;
}

class GuestIdentityTest : public testing::Test {
 protected:
  GuestIdentityTest() { Reset(); }
  ~GuestIdentityTest() override { Reset(); }

  static void Reset() {
    ResetForTesting();
    memset(g_znGlobal.capture2DAppName, 0, sizeof(g_znGlobal.capture2DAppName));
    g_guestName = "";
    g_guestNameCalls = 0;
    g_throwNext = false;
  }

  static void SetCapture2DName(const char* name) {
    strncpy(g_znGlobal.capture2DAppName, name, sizeof(g_znGlobal.capture2DAppName) - 1);
  }

  // Two contexts; only their addresses matter.
  int contextA_ = 0;
  int contextB_ = 0;
  void* const a_ = &contextA_;
  void* const b_ = &contextB_;
};

TEST_F(GuestIdentityTest, WithoutAFunctionTheNameIsEmptyAndNotListed) {
  const char* name = znGetGuestAppName();
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(znIsChiJiGuestApp());
}

TEST_F(GuestIdentityTest, TheRegisteredFunctionAnswersEveryTime) {
  g_guestName = "com.tencent.tmgp.pubgm";
  znSetGetAppNameImpl(CountingGuestName);
  EXPECT_EQ(znGetGuestAppName(), g_guestName);  // its own pointer, not a copy
  EXPECT_TRUE(znIsChiJiGuestApp());
  g_guestName = "com.example";
  EXPECT_FALSE(znIsChiJiGuestApp());
  EXPECT_EQ(g_guestNameCalls, 3);

  znSetGetAppNameImpl(nullptr);
  EXPECT_STREQ(znGetGuestAppName(), "");
  EXPECT_EQ(g_guestNameCalls, 3);
}

TEST_F(GuestIdentityTest, AFunctionAnsweringNullCountsAsNoName) {
  znSetGetAppNameImpl(NullGuestName);
  ASSERT_NE(znGetGuestAppName(), nullptr);
  EXPECT_STREQ(znGetGuestAppName(), "");
  EXPECT_FALSE(znIsChiJiGuestApp());
  SetCapture2DName("com.example");
  EXPECT_FALSE(znIsInCapture2DAppContext(a_));
}

TEST_F(GuestIdentityTest, EmptyCapture2DNameAnswersFalseAndLeavesTheCache) {
  g_guestName = "com.example";
  znSetGetAppNameImpl(CountingGuestName);
  SetCapture2DName("com.example");
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));

  SetCapture2DName("");
  g_guestName = "";  // an empty guest name does not match an empty field
  for (void* context : {a_, b_, static_cast<void*>(nullptr)})
    EXPECT_FALSE(znIsInCapture2DAppContext(context));
  EXPECT_EQ(g_guestNameCalls, 1);

  // Set again: A is still cached with its old answer.
  SetCapture2DName("com.other");
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  EXPECT_EQ(g_guestNameCalls, 1);
}

TEST_F(GuestIdentityTest, CachedAnswerStaysForItsContextUntilAnotherIsChecked) {
  g_guestName = "com.example.paint";
  znSetGetAppNameImpl(CountingGuestName);
  SetCapture2DName("com.example.paint");
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  EXPECT_EQ(g_guestNameCalls, 1);

  // Stale on purpose: neither a new capture-2D name nor a new guest name nor
  // a new function is seen for the cached context.
  SetCapture2DName("com.example.other");
  g_guestName = "com.example.third";
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  znSetGetAppNameImpl(NullGuestName);
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  EXPECT_EQ(g_guestNameCalls, 1);

  znSetGetAppNameImpl(CountingGuestName);
  g_guestName = "com.example.paint";
  EXPECT_FALSE(znIsInCapture2DAppContext(b_));  // replaces the entry
  EXPECT_FALSE(znIsInCapture2DAppContext(a_));  // worked out again
  EXPECT_EQ(g_guestNameCalls, 3);
}

TEST_F(GuestIdentityTest, NullContextIsNeverAnsweredFromTheCache) {
  g_guestName = "com.example";
  znSetGetAppNameImpl(CountingGuestName);
  SetCapture2DName("com.example");
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  EXPECT_TRUE(znIsInCapture2DAppContext(nullptr));
  g_guestName = "com.other";
  EXPECT_FALSE(znIsInCapture2DAppContext(nullptr));
  EXPECT_EQ(g_guestNameCalls, 3);

  // The null check emptied the key, so A is worked out again (and now false).
  EXPECT_FALSE(znIsInCapture2DAppContext(a_));
  EXPECT_EQ(g_guestNameCalls, 4);
}

// A throw out of the guest-name function leaves the entry free and keyless:
// the context that threw is worked out anew rather than answered with what
// the entry held, and from then on contexts are cached as before.
TEST_F(GuestIdentityTest, AfterTheFunctionThrowsTheCacheWorksForTheNextContext) {
  g_guestName = "com.example";
  znSetGetAppNameImpl(ThrowOnceGuestName);
  SetCapture2DName("com.example");
  g_throwNext = true;
  EXPECT_THROW(znIsInCapture2DAppContext(a_), std::runtime_error);

  EXPECT_TRUE(znIsInCapture2DAppContext(a_)) << "answered from the entry the throw left";
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  EXPECT_EQ(g_guestNameCalls, 2) << "A was not cached after the throw";
  EXPECT_TRUE(znIsInCapture2DAppContext(b_));
  EXPECT_TRUE(znIsInCapture2DAppContext(b_));
  EXPECT_EQ(g_guestNameCalls, 3) << "B was not cached after the throw";
}

TEST_F(GuestIdentityTest, WithoutAFunctionTheCheckCachesFalse) {
  SetCapture2DName("com.example");
  EXPECT_FALSE(znIsInCapture2DAppContext(a_));
  znSetGetAppNameImpl(CountingGuestName);
  g_guestName = "com.example";
  EXPECT_FALSE(znIsInCapture2DAppContext(a_));
  EXPECT_EQ(g_guestNameCalls, 0);
}

// A guest-name function that itself asks about a context, as a module's
// hook may: the inner call finds the cache being written by its own thread,
// so it neither reads the half-written entry nor waits for it, and works
// its answer out without caching it.
void* g_innerContext = nullptr;
bool g_innerAnswer = false;
const char* AskingGuestName() {
  ++g_guestNameCalls;
  if (g_guestNameCalls == 1) g_innerAnswer = znIsInCapture2DAppContext(g_innerContext);
  return g_guestName;
}

TEST_F(GuestIdentityTest, AGuestNameFunctionThatAsksAgainIsAnsweredWithoutTheCache) {
  g_guestName = "com.example";
  SetCapture2DName("com.example");
  g_innerContext = b_;
  znSetGetAppNameImpl(AskingGuestName);
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  EXPECT_TRUE(g_innerAnswer);
  EXPECT_EQ(g_guestNameCalls, 2);  // the outer call's and the inner one's
  // A was cached by the outer call; B, asked while the entry was written, was not.
  EXPECT_TRUE(znIsInCapture2DAppContext(a_));
  EXPECT_EQ(g_guestNameCalls, 2);
  EXPECT_TRUE(znIsInCapture2DAppContext(b_));
  EXPECT_EQ(g_guestNameCalls, 3);
}

}  // namespace
}  // namespace zn::guest
