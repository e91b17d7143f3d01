// test_adapter.cpp - the graphics adapter's texts, the OpenGL version parse,
// the vendor classification and the log lines of the setter.

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>

#include "fake/fake_platform.h"
#include "hostinfo/hostinfo.h"
#include "log/log_file.h"
#include "settings/config.h"
#include "znutils.h"

namespace zn::hostinfo {
namespace {

// --- Decimal conversion ------------------------------------------------------

struct DecimalCase {
  // Becomes the last part of the test's name, so GoogleTest needs it to be unique within the suite
  // and free of blanks and punctuation.
  const char* name;
  std::string text;
  int32_t value;
  size_t consumed;  // characters read; 0 when no number was read
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const DecimalCase& c, std::ostream* os) { *os << c.name; }

class ParseDecimalTest : public testing::TestWithParam<DecimalCase> {};

// The limits are those of int32_t on every platform. Where long has 64 bits, plain strtol would
// return 2147483648 as it stands, while the case here expects INT32_MAX.
TEST_P(ParseDecimalTest, ReadsLikeStrtolSaturatingAt32Bits) {
  const DecimalCase& c = GetParam();
  const char* end = nullptr;
  EXPECT_EQ(ParseDecimal(c.text.c_str(), &end), c.value);
  // The end pointer must point into the text passed in: for "12ab" it stands at the 'a', 2
  // characters on. A distance of 0 is how a caller tells "no number" from a real 0, which consumes
  // 1.
  EXPECT_EQ(static_cast<size_t>(end - c.text.c_str()), c.consumed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDecimalTest,
    testing::Values(DecimalCase{"Zero", "0", 0, 1}, DecimalCase{"StopsAtNonDigit", "12ab", 12, 2},
                    DecimalCase{"LeadingZeros", "007", 7, 3},
                    DecimalCase{"AllSixWhiteSpaces", " \t\n\v\f\r7", 7, 7},
                    DecimalCase{"Plus", "+5", 5, 2}, DecimalCase{"Minus", "-5.", -5, 2},
                    DecimalCase{"Largest", "2147483647", INT32_MAX, 10},
                    DecimalCase{"OneAboveLargest", "2147483648", INT32_MAX, 10},
                    DecimalCase{"Smallest", "-2147483648", INT32_MIN, 11},
                    DecimalCase{"OneBelowSmallest", "-2147483649", INT32_MIN, 11},
                    // Saturated, yet every digit is consumed.
                    DecimalCase{"ManyDigits", "123456789012345678901234567890x", INT32_MAX, 30},
                    DecimalCase{"ManyDigitsNegative", "-99999999999999999999", INT32_MIN, 21},
                    // Without digits the conversion ends at the start, blanks and sign
                    // included.
                    DecimalCase{"Empty", "", 0, 0}, DecimalCase{"Letters", "abc", 0, 0},
                    DecimalCase{"OnlyBlanks", "   ", 0, 0}, DecimalCase{"LoneSign", " -", 0, 0},
                    DecimalCase{"SignThenBlank", "- 5", 0, 0},
                    DecimalCase{"TwoSigns", "+-5", 0, 0}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return info.param.name; });

// --- OpenGL version ------------------------------------------------------------

struct VersionCase {
  const char* name;
  std::string text;
  int32_t major;
  int32_t minor;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class ParseGLVersionTest : public testing::TestWithParam<VersionCase> {};

// The parse reads a decimal number, skips exactly one character whatever it is, and reads a second
// number. With "4..5" the first dot is skipped, the second stops the minor number before any
// digit, and the result is 4.0. With "4.-2" the sign belongs to the minor number, which gives -2.
TEST_P(ParseGLVersionTest, GivesMajorAndMinor) {
  const VersionCase& c = GetParam();
  const GLVersion version = ParseGLVersion(c.text.c_str());
  EXPECT_EQ(version.major, c.major);
  EXPECT_EQ(version.minor, c.minor);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseGLVersionTest,
    testing::Values(
        VersionCase{"DriverText", "4.6.0 Build 26.20.100.7262", 4, 6},
        VersionCase{"MajorOnly", "3", 3, 0}, VersionCase{"LeadingBlank", " 3.3", 3, 3},
        VersionCase{"TwoDigitMinor", "4.10", 4, 10}, VersionCase{"AnySeparator", "4x5", 4, 5},
        VersionCase{"OnlyOneSeparatorSkipped", "4..5", 4, 0},
        VersionCase{"NegativeMajor", "-1.5", -1, 5}, VersionCase{"NegativeMinor", "4.-2", 4, -2},
        VersionCase{"MinorSkipsBlanks", "4. 5", 4, 5}, VersionCase{"SeparatorAtEnd", "4.", 4, 0},
        VersionCase{"SaturatedMinor", "4.99999999999", 4, INT32_MAX},
        VersionCase{"Empty", "", 0, 0}, VersionCase{"EsPrefix", "OpenGL ES 3.2", 0, 0},
        // No major number read, so no minor either, though one follows.
        VersionCase{"StartsWithSeparator", ".5", 0, 0}, VersionCase{"BlanksOnly", "  ", 0, 0}),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// --- Vendor class ----------------------------------------------------------------

struct VendorCase {
  const char* name;
  std::string vendor;
  eGraphCardType type;
};

void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.name; }

class ClassifyVendorTest : public testing::TestWithParam<VendorCase> {};

// Three rules are tried in order, ignoring ASCII case: "intel" at the start, "nvidia" anywhere,
// then "ati " or "amd " at the start with the blank included. "AMD nvidia" therefore counts as
// NVIDIA although it begins like an AMD vendor, and a bare "AMD" stays unknown.
TEST_P(ClassifyVendorTest, GivesTheClass) {
  EXPECT_EQ(ClassifyVendor(GetParam().vendor.c_str()), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Vendors, ClassifyVendorTest,
    testing::Values(VendorCase{"Intel", "Intel", GRAPH_CARD_INTEL},
                    VendorCase{"IntelUpperCase", "INTEL OPEN SOURCE", GRAPH_CARD_INTEL},
                    VendorCase{"IntelOnlyAsPrefix", "Intelligent Graphics", GRAPH_CARD_INTEL},
                    VendorCase{"IntelNotAtStart", " Intel", GRAPH_CARD_UNKNOWN},
                    VendorCase{"IntelCutShort", "Inte", GRAPH_CARD_UNKNOWN},
                    VendorCase{"Nvidia", "NVIDIA Corporation", GRAPH_CARD_NVIDIA},
                    VendorCase{"NvidiaMixedCase", "nVidia", GRAPH_CARD_NVIDIA},
                    VendorCase{"NvidiaAnywhere", "Mesa/X.org (nouveau, nvidia)", GRAPH_CARD_NVIDIA},
                    VendorCase{"Ati", "ATI Technologies Inc.", GRAPH_CARD_AMD},
                    VendorCase{"AmdWithBlank", "AMD Radeon", GRAPH_CARD_AMD},
                    VendorCase{"AmdLowerCase", "amd ", GRAPH_CARD_AMD},
                    VendorCase{"AmdWithoutBlank", "AMD", GRAPH_CARD_UNKNOWN},
                    VendorCase{"AtiWithoutBlank", "ATI", GRAPH_CARD_UNKNOWN},
                    VendorCase{"AtiNotAtStart", "Mesa ati driver", GRAPH_CARD_UNKNOWN},
                    VendorCase{"AmdSpelledOut", "Advanced Micro Devices, Inc.", GRAPH_CARD_UNKNOWN},
                    // The order of the tests decides between two vendors.
                    VendorCase{"IntelBeforeNvidia", "Intel and NVIDIA", GRAPH_CARD_INTEL},
                    VendorCase{"NvidiaBeforeAmd", "AMD nvidia", GRAPH_CARD_NVIDIA},
                    // Only ASCII letters change case: 0xC9 is not taken for 'i'.
                    VendorCase{"EightBitBytesUnchanged", "\xC9ntel", GRAPH_CARD_UNKNOWN},
                    VendorCase{"Other", "Mesa", GRAPH_CARD_UNKNOWN},
                    // A caller's longer text counts by its first 1023 bytes.
                    VendorCase{"NvidiaPastTheFirst1023", std::string(1023, 'x') + "nvidia",
                               GRAPH_CARD_UNKNOWN},
                    VendorCase{"NvidiaWithinTheFirst1023", std::string(1017, 'x') + "nvidia",
                               GRAPH_CARD_NVIDIA}),
    [](const testing::TestParamInfo<VendorCase>& info) { return info.param.name; });

// --- The stored state --------------------------------------------------------------

std::pair<int32_t, int32_t> GLVersionStored() {
  // No test here expects -7, so a getter that leaves either number unwritten fails the comparison
  // instead of passing as 0.0.
  int32_t major = -7, minor = -7;
  znGetDesktopGLVersion(&major, &minor);
  return {major, minor};
}

class AdapterInfoTest : public testing::Test {
 protected:
  // The member platform_ is built before this body runs and destroyed after the destructor's body,
  // so both resets happen while the fake platform is in place.
  AdapterInfoTest() { ResetForTesting(); }
  ~AdapterInfoTest() override { ResetForTesting(); }

  fake::ScopedFakePlatform platform_;  // the log stays silent at trace level 0
};

// Asking for the class while the vendor is still empty must not settle the answer. Unknown here
// means "not yet decided", which is why the NVIDIA vendor set later still counts.
TEST_F(AdapterInfoTest, BeforeAnySetTextsAreEmptyAndDetectionStaysPending) {
  EXPECT_STREQ(znGetRawVendor(), "");
  EXPECT_STREQ(znGetRawRenderer(), "");
  EXPECT_STREQ(znGetRawVersion(), "");
  EXPECT_EQ(GLVersionStored(), std::make_pair(0, 0));
  EXPECT_EQ(znGetGraphicsCardType(), GRAPH_CARD_UNKNOWN);

  znSetRawGraphicsCardInfo("", "renderer", "4.6");  // an empty vendor keeps it pending
  EXPECT_EQ(znGetGraphicsCardType(), GRAPH_CARD_UNKNOWN);

  znSetRawGraphicsCardInfo("NVIDIA Corporation", nullptr, nullptr);
  EXPECT_EQ(znGetGraphicsCardType(), GRAPH_CARD_NVIDIA);
}

// Once a non-empty vendor has been stored and the class asked for, the answer stays. "Mesa"
// settles it as unknown, and "Intel" afterwards changes the stored text but not the class. Only
// the reset opens the question again.
TEST_F(AdapterInfoTest, DetectionIsFinalWhetherOrNotAClassWasFound) {
  znSetRawGraphicsCardInfo("Mesa", nullptr, nullptr);
  EXPECT_EQ(znGetGraphicsCardType(), GRAPH_CARD_UNKNOWN);
  znSetRawGraphicsCardInfo("Intel", nullptr, nullptr);
  EXPECT_EQ(znGetGraphicsCardType(), GRAPH_CARD_UNKNOWN);
  EXPECT_STREQ(znGetRawVendor(), "Intel");

  ResetForTesting();
  znSetRawGraphicsCardInfo("ATI Technologies Inc.", nullptr, nullptr);
  EXPECT_EQ(znGetGraphicsCardType(), GRAPH_CARD_AMD);
  znSetRawGraphicsCardInfo("NVIDIA", nullptr, nullptr);
  EXPECT_EQ(znGetGraphicsCardType(), GRAPH_CARD_AMD);
}

TEST_F(AdapterInfoTest, NullArgumentsKeepWhatWasStored) {
  znSetRawGraphicsCardInfo("Vendor", "Renderer", "4.5");
  znSetRawGraphicsCardInfo(nullptr, nullptr, "3.3 Mesa");
  EXPECT_STREQ(znGetRawVendor(), "Vendor");
  EXPECT_STREQ(znGetRawRenderer(), "Renderer");
  EXPECT_STREQ(znGetRawVersion(), "3.3 Mesa");
  EXPECT_EQ(GLVersionStored(), std::make_pair(3, 3));

  // With no version text passed, the numbers keep the 3.3 parsed earlier; they do not fall back to
  // 0.0.
  znSetRawGraphicsCardInfo("X", nullptr, nullptr);
  EXPECT_STREQ(znGetRawVendor(), "X");
  EXPECT_STREQ(znGetRawRenderer(), "Renderer");
  EXPECT_STREQ(znGetRawVersion(), "3.3 Mesa");
  EXPECT_EQ(GLVersionStored(), std::make_pair(3, 3));

  // A version text without a number is stored and gives 0.0 like any other.
  znSetRawGraphicsCardInfo(nullptr, nullptr, "OpenGL ES 3.2");
  EXPECT_STREQ(znGetRawVersion(), "OpenGL ES 3.2");
  EXPECT_EQ(GLVersionStored(), std::make_pair(0, 0));
}

TEST_F(AdapterInfoTest, TextsAreCutTo1023CharactersBehindFixedPointers) {
  // The pointers are taken before the first set and compared after each one, so callers may keep
  // them; the text behind them changes with the next set.
  const char* const vendor = znGetRawVendor();
  const char* const renderer = znGetRawRenderer();
  const char* const version = znGetRawVersion();
  for (const size_t length : {size_t{1023}, size_t{1024}, size_t{1500}}) {
    // Length 1023 is the longest that survives whole. 1024 loses one character and 1500 loses 477,
    // with no error reported.
    const std::string text(length, 'v');
    znSetRawGraphicsCardInfo(text.c_str(), text.c_str(), text.c_str());
    EXPECT_EQ(znGetRawVendor(), vendor);
    EXPECT_EQ(znGetRawRenderer(), renderer);
    EXPECT_EQ(znGetRawVersion(), version);
    for (const char* stored : {vendor, renderer, version})
      EXPECT_EQ(std::string(stored), text.substr(0, 1023)) << "length " << length;
  }
  // A shorter text after a longer one leaves nothing of the longer behind.
  znSetRawGraphicsCardInfo("ab", nullptr, nullptr);
  EXPECT_STREQ(vendor, "ab");
}

// The number starts at offset 1100, beyond the 1023 characters kept. The stored copy holds blanks
// only and would parse as 0.0, so a result of 4.6 shows that the parse saw the caller's text.
TEST_F(AdapterInfoTest, VersionIsParsedFromTheTextAsPassedNotTheCutCopy) {
  const std::string text = std::string(1100, ' ') + "4.6";
  znSetRawGraphicsCardInfo(nullptr, nullptr, text.c_str());
  EXPECT_EQ(std::string(znGetRawVersion()), std::string(1023, ' '));
  EXPECT_EQ(GLVersionStored(), std::make_pair(4, 6));
}

TEST_F(AdapterInfoTest, TextsHandedBackAreKept) {
  znSetRawGraphicsCardInfo("Intel", "UHD 630", "4.6");
  // Source and destination are the same buffers here, so a setter that cleared its buffer before
  // copying would lose the text.
  znSetRawGraphicsCardInfo(znGetRawVendor(), znGetRawRenderer(), znGetRawVersion());
  EXPECT_STREQ(znGetRawVendor(), "Intel");
  EXPECT_STREQ(znGetRawRenderer(), "UHD 630");
  EXPECT_STREQ(znGetRawVersion(), "4.6");
  EXPECT_EQ(GLVersionStored(), std::make_pair(4, 6));
}

// --- The log lines ------------------------------------------------------------------

const char kMakerFolder[] = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
const char kLogPath[] = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2\\gpu_bug\\gpu-.txt";

// The log at the trace level given, writing into the fake's file system.
class AdapterLogTest : public testing::Test {
 protected:
  // Adapter state and log both start afresh, and the folder is entered in the fake's file system
  // before the first line is logged. The trace level is left to each test, which sets it before
  // calling the setter.
  void SetUp() override {
    ResetForTesting();
    log::ResetForTesting();
    platform_.state().directories.insert(kMakerFolder);
  }
  void TearDown() override {
    log::ResetForTesting();
    // The configuration is shared by the whole process, so a trace level left in place would carry
    // over into later tests.
    settings::ClearConfig();
    ResetForTesting();
  }

  static void SetTraceLevel(int32_t level) {
    // The braces zero all other settings, so the trace level is the only one a test turns on.
    ZnConfig config{};
    config.traceLevel = level;
    settings::ReplaceConfig(config);
  }

  std::string LogText() {
    // Looks the file up with find, because operator[] would create an empty entry and make a log
    // that was never written look like one that exists. A missing file reads as empty text.
    auto found = platform_.state().files.find(kLogPath);
    return found == platform_.state().files.end() ? std::string() : found->second;
  }

  fake::ScopedFakePlatform platform_;
};

// A null version and an empty one take different paths. The empty text is parsed and logged as
// 0.0, while the null one, passed along with vendor "X", gives the "lpszVersion is empty string"
// line. Five sets thus leave five lines, in call order.
TEST_F(AdapterLogTest, EverySetLogsTheVersionItParsedOrTheMissingText) {
  SetTraceLevel(TRACE_INFO);
  znSetRawGraphicsCardInfo("Intel", "UHD", "4.6.0 Build 26");
  znSetRawGraphicsCardInfo(nullptr, nullptr, "");
  znSetRawGraphicsCardInfo(nullptr, nullptr, "-1.5");
  znSetRawGraphicsCardInfo("X", nullptr, nullptr);
  znSetRawGraphicsCardInfo(nullptr, nullptr, "4.6");  // the same text logs again
  EXPECT_EQ(LogText(),
            "unknown  window raw opengl version 4.6\r\n"
            "unknown  window raw opengl version 0.0\r\n"
            "unknown  window raw opengl version -1.5\r\n"
            "unknown  lpszVersion is empty string\r\n"
            "unknown  window raw opengl version 4.6\r\n");
}

// Both kinds of line are tried, the parsed version and the missing text.
TEST_F(AdapterLogTest, LinesAreUnforcedSoTraceLevelZeroDropsThem) {
  SetTraceLevel(TRACE_NONE);
  znSetRawGraphicsCardInfo("Intel", "UHD", "4.6");
  znSetRawGraphicsCardInfo("Intel", "UHD", nullptr);
  // Counting the path instead of reading the text proves more: the log file was not even created.
  EXPECT_EQ(platform_.state().files.count(kLogPath), 0u);
  // Dropping the line must not drop the work: the version is still parsed and stored, and the null
  // version of the second set leaves it at 4.6.
  EXPECT_EQ(GLVersionStored(), std::make_pair(4, 6));
}

}  // namespace
}  // namespace zn::hostinfo
