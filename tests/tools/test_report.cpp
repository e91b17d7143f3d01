// test_report.cpp - the report's headline, its JSON shape, the page's
// escaping and self-containment, and the names of Windows releases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_sample.h"
#include "zninfo/report.h"
#include "zninfo/system_info.h"

namespace zn::zninfo {
namespace {

// Feeds prepared facts to the report builders and checks the text, JSON and HTML that come back.
// The headline tests start from a healthy state and alter a few facts at a time, and Marks reduces
// the resulting lines to their warning flags so that a whole headline can be compared at once. The
// three report tests share SampleReport(), so its contents and the strings expected here have to
// change together. The last tests cover the byte escaping that keeps the JSON dumpable and the
// naming of Windows releases.
std::vector<bool> Marks(const HeadlineFacts& f) {
  std::vector<bool> marks;
  for (const HeadlineLine& line : HeadlineLines(f)) marks.push_back(line.warning);
  return marks;
}

TEST(Headline, SaysWhereTheLogGoesAndMarksWhatNeedsAttention) {
  HeadlineFacts f = HealthyHeadline();
  const std::vector<HeadlineLine> lines = HeadlineLines(f);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Logging is on (TRACE_ALL): lines go to " + f.logFile);
  EXPECT_EQ(lines[1].text, "Settings file read, no warnings");
  EXPECT_EQ(lines[2].text, "No other process holds the log file");
  EXPECT_EQ(Marks(f), (std::vector<bool>{false, false, false}));

  f.traceLevel = 0;
  EXPECT_EQ(Marks(f)[0], true);
  // Level 2 takes away the warning that level 0 caused, so the mark expected below can come only
  // from the console.
  f.traceLevel = 2;
  f.console = true;
  EXPECT_NE(HeadlineLines(f)[0].text.find("console window"), std::string::npos);
  EXPECT_EQ(Marks(f)[0], true);

  f = HealthyHeadline();
  f.settingsWarnings = 2;
  EXPECT_EQ(HeadlineLines(f)[1].text, "Settings file read, 2 warnings (see the settings check)");
  EXPECT_EQ(Marks(f)[1], true);
  // The two warnings are still set here, yet the text expected next has no count: a file that was
  // not read shows its reason instead.
  f.settingsState = "not read: it is saved as UTF-16";
  EXPECT_EQ(HeadlineLines(f)[1].text, "Settings file present but not read: it is saved as UTF-16");

  f = HealthyHeadline();
  f.logFileHolder = Holder::kProcess;
  EXPECT_NE(HeadlineLines(f)[2].text.find("held by another process"), std::string::npos);
  EXPECT_EQ(Marks(f)[2], true);
  // A refused index adds a fourth line. The holder is still set from above, so two of the four
  // lines are marked.
  f.indexRefusal = "holds ':', which a file name may not";
  EXPECT_EQ(HeadlineLines(f).size(), 4u);
  EXPECT_EQ(Marks(f), (std::vector<bool>{false, false, true, true}));
}

// The expected order is not alphabetical, so ReportJson has to keep insertion order; an object
// that sorts its keys, as nlohmann::json does by default, would put "check" first.
TEST(ReportJson, HoldsTheEightSectionsInOrderAndAlwaysDumps) {
  const ReportJson json = BuildReportJson(SampleReport());
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"headline", "status", "check", "gpu", "system",
                                            "logFiles", "logTail", "notices"}));
  const std::string dumped = json.dump();  // throws on bytes that are not UTF-8
  // The backslash is doubled twice: byte FF becomes the four characters \xFF, and dump() then
  // escapes that backslash again. The valid two-byte character passes through unchanged.
  EXPECT_NE(dumped.find("\\\\xFF\\\\xFE ok \xC3\xA9"), std::string::npos);
  EXPECT_EQ(json["headline"]["logFileHolder"], "process");
  EXPECT_EQ(json["notices"][0], "force gpu verison=2!");
}

TEST(ReportHtml, EscapesEverythingAndNeedsNothingFromElsewhere) {
  const std::string page = BuildReportHtml(SampleReport());
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quotes&quot;"),
            std::string::npos);
  // HTML does not escape backslashes, so a single one is expected here where the JSON dump has
  // two.
  EXPECT_NE(page.find("\\xFF\\xFE ok \xC3\xA9"), std::string::npos);
  EXPECT_EQ(page.find("\xFF"), std::string::npos);
  for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  size_t at = 0;
  for (const SectionName& name : ReportSections()) {
    EXPECT_NE(page.find(std::string("href=\"#") + name.key + "\""), std::string::npos) << name.key;
    const size_t section = page.find(std::string("<section id=\"") + name.key + "\"");
    // This must stop the test: npos is the largest size_t, so a missing section would pass the
    // order check below.
    ASSERT_NE(section, std::string::npos) << name.key;
    EXPECT_GT(section, at) << name.key << " out of order";
    at = section;
  }
  EXPECT_NE(page.find("<span class=\"tag\">unknown</span>window raw opengl version 4.6"),
            std::string::npos);
  EXPECT_NE(page.find("<section id=\"headline\" data-warnings=\"1\""), std::string::npos);
  EXPECT_NE(page.find("<section id=\"check\" data-warnings=\"1\""), std::string::npos);
  EXPECT_NE(page.find("<section id=\"gpu\" data-warnings=\"1\""), std::string::npos);
  EXPECT_NE(page.find("<section id=\"logFiles\" data-warnings=\"1\""), std::string::npos);
  EXPECT_NE(page.find("<section id=\"status\" data-warnings=\"0\""), std::string::npos);
}

TEST(ReportText, HasTheHeadlineFirstAndEverySection) {
  const std::string text = BuildReportText(SampleReport());
  EXPECT_EQ(text.find("znutils support report"), 0u);
  EXPECT_NE(text.find("  ! The log file is held by another process"), std::string::npos);
  size_t at = 0;
  // Starts at 1 because the headline, section 0, is checked above by its own text and not by a
  // "==" title.
  for (size_t i = 1; i < ReportSections().size(); ++i) {
    const size_t title = text.find(std::string("== ") + ReportSections()[i].title + " ==");
    ASSERT_NE(title, std::string::npos) << ReportSections()[i].title;
    EXPECT_GT(title, at);
    at = title;
  }
}

TEST(JsonSafeText, KeepsUtf8AndEscapesEveryOtherByte) {
  EXPECT_EQ(JsonSafeText("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),
            "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(JsonSafeText("\xFF"), "\\xFF");
  EXPECT_EQ(JsonSafeText("\xC3"), "\\xC3");                    // cut sequence
  // C0 AF carries the bits of 2F in two bytes where one is enough, so both bytes are escaped.
  EXPECT_EQ(JsonSafeText("\xC0\xAF"), "\\xC0\\xAF");           // overlong '/'
  // ED A0 80 would decode to D800, which UTF-8 does not allow.
  EXPECT_EQ(JsonSafeText("\xED\xA0\x80"), "\\xED\\xA0\\x80");  // surrogate
}

struct ReleaseCase {
  uint32_t major, minor, build;
  bool server;
  const char* name;
};

// Version 10.0 covers several releases, so the build decides: 19045 is Windows 10 and 22000 is
// Windows 11. The server flag separates the two rows for 6.1.7601, and a version without a known
// name falls back to its numbers.
TEST(WindowsCommonName, NamesReleasesByKernelVersionAndBuild) {
  const ReleaseCase cases[] = {
      {10, 0, 19045, false, "Windows 10"},
      {10, 0, 22000, false, "Windows 11"},
      {10, 0, 26100, false, "Windows 11"},
      {10, 0, 17763, true, "Windows Server 2019"},
      {10, 0, 20348, true, "Windows Server 2022"},
      {6, 3, 9600, false, "Windows 8.1"},
      {6, 1, 7601, false, "Windows 7"},
      {6, 1, 7601, true, "Windows Server 2008 R2"},
      {5, 1, 2600, false, "Windows XP"},
      {11, 0, 1, false, "Windows NT 11.0"},
  };
  for (const ReleaseCase& c : cases)
    EXPECT_EQ(WindowsCommonName(c.major, c.minor, c.build, c.server), c.name)
        << c.major << "." << c.minor << "." << c.build;
  SystemFacts wine;
  wine.family = "Windows";
  wine.versionKnown = true;
  // The minor number is not set, so the "10.0.19045" below also relies on its default being 0.
  wine.major = 10, wine.build = 19045, wine.commonName = "Windows 10";
  wine.wineVersion = "8.0";
  wine.wineHost = "Linux 6.1.0";
  EXPECT_EQ(SystemSummary(wine), "Windows 10 (10.0.19045) under Wine 8.0 on Linux 6.1.0");
}

}  // namespace
}  // namespace zn::zninfo
