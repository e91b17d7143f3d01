// test_machine_report.cpp - the machine's facts in the report: its JSON,
// text and page, Wine's stand-ins marked, and a reason for every failed query.

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "tools/machine/fake_machine.h"
#include "tools/report/report_sample.h"
#include "tools/report/report_test_helpers.h"
#include "zninfo/output/json_text.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

TEST(MachineFacts, TwoAdaptersAndTwoDisplaysInJsonTextAndPage) {
  const Json report = BuildReportJson(TwoAdapterReport());
  const Json& adapters = report["adapters"]["adapters"];
  // This has to stop the test when it fails, since indexing a const Json array past its end is
  // undefined.
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0]["vendorId"], "0x10DE");
  EXPECT_EQ(adapters[0]["vendorName"], "NVIDIA");
  EXPECT_EQ(adapters[0]["deviceId"], "0x2520");
  EXPECT_EQ(adapters[0]["subsystemId"], "0x0A6717AA");
  // The 6 is widened before the shift: 6 << 30 is 6,442,450,944, more than a 32-bit int holds. The
  // text below shows the same figure as 6.0 GiB.
  EXPECT_EQ(adapters[0]["memory"]["dedicatedVideo"], uint64_t{6} << 30);
  EXPECT_EQ(adapters[0]["driver"]["date"], "2023-06-16");
  EXPECT_EQ(adapters[2]["software"], true);
  // What is not known is null here and not an empty string, so a reader of the JSON can tell the
  // two apart.
  EXPECT_EQ(adapters[2]["driver"]["version"], nullptr);
  // 150 % belongs to the 144 DPI looked for in the text below: 144 / 96 = 1.5.
  EXPECT_EQ(report["displays"]["displays"][1]["scalePercent"], 150);
  EXPECT_EQ(report["system"]["codePages"]["oem"], 850);
  EXPECT_EQ(report["library"]["fileVersion"], "1.0.0.0");
  EXPECT_EQ(report["library"]["flavour"], "windows");
  EXPECT_EQ(report["library"]["buildIdentity"], "9E1A0C3B52D4F6A7B8C9D0E1F2A3B4C51");
  // Moved out of the status: each fact appears once.
  EXPECT_FALSE(report["status"].contains("adapters"));

  const std::string text = AdaptersText(report["adapters"]) + DisplaysText(report["displays"]) +
                           DetailsText(report["system"]) + LibraryFileText(report["library"]);
  for (const char* part :
       {"adapter 1          Intel(R) UHD Graphics",
        "vendor 0x10DE (NVIDIA), device 0x2520, subsystem 0x0A6717AA, revision 0xA1",
        "6.0 GiB dedicated video", "31.0.15.3623, dated 2023-06-16",
        "Microsoft Basic Render Driver  (software adapter)",
        "3840 x 2160, 60 Hz, 32 bits per pixel", "144 DPI, scale 150 %", "ANSI 1252, OEM 850",
        "de-DE, UI language en-US", "1.0.0.0, product version 1.0.0",
        "build identity     9E1A0C3B52D4F6A7B8C9D0E1F2A3B4C51  (the CodeView record's GUID and "
        "age)"})
    EXPECT_TRUE(Contains(text, part)) << part << " in\n" << text;

  const std::string page = ReportHtml(report);
  EXPECT_TRUE(Contains(page, "<strong>NVIDIA GeForce RTX 3060 Laptop GPU</strong>"));
  EXPECT_TRUE(Contains(page, "<strong>3840 &times; 2160</strong>"));
  EXPECT_TRUE(Contains(page, "<summary>4 extensions</summary>"));
  EXPECT_TRUE(Contains(page, "<th>build identity</th><td><code>9E1A0C3B52D4F6A7B8C9D0E1F2A3B4C51"))
      << page;
}

// One change to the two-adapter machine and what its text must then hold. The change is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct MachineTextCase {
  const char* name;
  void (*change)(FakeMachineQuery* m);
  const char* inText;
  const char* notInText;  // null: nothing to refuse
};

// The rounding of the text, and what it leaves out because it is said already.
TEST(MachineFacts, TheTextRoundsAsPeopleReadAndSaysEachThingOnce) {
  // 110 DPI is 110 / 96 = 114.6 %, shown as 115 %. The unit is chosen by the bytes before they are
  // rounded: 1 << 30 bytes are 1.0 GiB, while one byte less is still counted in MiB and rounds up
  // to 1024 MiB.
  const MachineTextCase cases[] = {
      {"110 DPI", [](FakeMachineQuery* m) { m->displays.displays[0].dpi = 110; },
       "110 DPI, scale 115 %", nullptr},
      {"1 GiB", [](FakeMachineQuery* m) { m->adapters.adapters[1].dedicatedVideoMemory = 1 << 30; },
       "1.0 GiB dedicated video", "1024 MiB"},
      {"just below 1 GiB",
       [](FakeMachineQuery* m) { m->adapters.adapters[1].dedicatedVideoMemory = (1 << 30) - 1; },
       "1024 MiB dedicated video", nullptr},
      {"equal product version",
       [](FakeMachineQuery* m) { m->library.productVersion = m->library.fileVersion; },
       "1.0.0.0 (from the version resource)", "product version"},
      {"partial adapter list",
       [](FakeMachineQuery* m) {
         // A reason can stand beside adapters: the ones found before the failure stay in the list,
         // and why tells that the list is not whole.
         m->adapters.adapters.pop_back();
         m->adapters.why =
             "IDXGIFactory1::EnumAdapters1(2) failed with 0x887A0001; the adapters after it are "
             "missing";
       },
       "0x887A0001; the adapters after it are missing", nullptr},
      {"Wine's adapters", [](FakeMachineQuery* m) { m->adapters.standIn = "Wine 8.0: its own"; },
       "adapter 1          Intel(R) UHD Graphics  (Wine's own)", nullptr},
      {"Wine's displays", [](FakeMachineQuery* m) { m->displays.standIn = "Wine 8.0: its own"; },
       "made up by         Wine 8.0: its own", nullptr},
      {"the system's own", [](FakeMachineQuery*) {}, "Intel(R) UHD Graphics\n", "made up by"},
  };
  for (const MachineTextCase& c : cases) {
    // Each case gets a machine of its own, so that one change does not reach the next case.
    FakeMachineQuery machine = TwoAdapterMachine();
    c.change(&machine);
    Json status = Json::object();
    AddMachineFacts(machine, "C:\\zn\\znutils.dll", "", &status);
    const std::string text = MachineStatusText(status);
    EXPECT_TRUE(Contains(text, c.inText)) << c.name << ": " << c.inText << " in\n" << text;
    // Contains takes a std::string, which must not be made from a null pointer.
    if (c.notInText != nullptr) {
      EXPECT_FALSE(Contains(text, c.notInText)) << c.name << ": " << c.notInText << " in\n" << text;
    }
  }
}

// Under Wine the adapter and the display are Wine's, and the page says so.
TEST(MachineFacts, WinesStandInsAreMarkedAsWinesOwn) {
  ReportParts parts = TwoAdapterReport();
  // The adapters are replaced as a whole, but the displays only gain the standIn member. The
  // sample's two displays therefore stay listed, and DISPLAY2 can be looked for with its mark.
  parts.adapters = AdaptersJson(WineStandIn());
  parts.displays["standIn"] = "Wine 8.0: it lists a display of its own";
  const Json report = BuildReportJson(parts);
  EXPECT_EQ(report["adapters"]["standIn"],
            "Wine 8.0: its DXGI names an adapter of its own choosing");
  const std::string text = DisplaysText(report["displays"]);
  EXPECT_TRUE(Contains(text, "\\\\.\\DISPLAY2  (Wine's own)")) << text;
  const std::string page = ReportHtml(report);
  EXPECT_TRUE(Contains(page,
                       "<strong>NVIDIA GeForce GTX 470</strong><br><span class=\"badge "
                       "note\">Wine's own</span>"));
  EXPECT_TRUE(Contains(page, "made up</span>by Wine 8.0: it lists a display of its own</div>"));
}

// A product version that is the file version is said once, in the text as
// in the page; one that differs is said in both.
TEST(MachineFacts, TheProductVersionIsShownAlikeInTextAndPage) {
  for (const char* product : {"1.0.0", "1.0.0.0"}) {
    LibraryFileFacts file;
    file.path = "/opt/zn/libznutils.so.1.0.0";
    file.flavour = "linux";
    file.fileVersion = "1.0.0.0";
    file.productVersion = product;
    file.versionSource = "the file's name";
    const Json json = LibraryFileJson(file);
    size_t warnings = 0;
    const bool inText = Contains(LibraryFileText(json), "product version");
    // The page is searched for the bare word "product", so none of the values set above may hold
    // it.
    const bool inPage = Contains(LibraryFileHtml(json, &warnings), "product");
    EXPECT_EQ(inText, inPage) << product;
    // The check before this one would also pass if text and page were wrong in the same way, so
    // this one settles which of the two versions is shown.
    EXPECT_EQ(inText, std::string(product) != "1.0.0.0") << product;
  }
}

TEST(MachineFacts, EveryFailedQuerySaysWhyAndTheReportStillComes) {
  const Json report = BuildReportJson(SampleReport());  // the failing machine's facts
  const std::string text = AdaptersText(report["adapters"]) + DisplaysText(report["displays"]) +
                           DetailsText(report["system"]) + LibraryFileText(report["library"]);
  for (const char* part :
       {"not known: dxgi.dll cannot be loaded", "not known: no X display",
        "brand not known: not an x86 processor", "not known: GlobalMemoryStatusEx failed",
        "Linux has no ANSI", "not known: no version resource", "not known: cannot be examined",
        "locale             not known: the system gives no name"})
    EXPECT_TRUE(Contains(text, part)) << part << " in\n" << text;
  // The sample also carries log lines with bytes that are not UTF-8. Json::parse throws on these,
  // so this passes only if DumpJson has escaped them.
  EXPECT_NO_THROW(Json::parse(DumpJson(report)));
  const std::string page = ReportHtml(report);
  // The missing adapter list counts as one warning of its section, beside the reason looked for on
  // the next line.
  EXPECT_TRUE(Contains(page, "<section id=\"adapters\" data-warnings=\"1\""));
  EXPECT_TRUE(Contains(page, "dxgi.dll cannot be loaded"));
}

}  // namespace
}  // namespace zn::zninfo
