// test_problems.cpp - the report's list of problems found: each problem with
// its severity and fix, their order, the adapter that is not the renderer,
// and the renderers that draw in software.

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "tools/machine/fake_machine.h"
#include "tools/report/report_sample.h"
#include "tools/report/report_test_helpers.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/report.h"
#include "zninfo/report/report_html.h"

namespace zn::zninfo {
namespace {

// A report in which nothing is wrong: logging on to a free file, a clean
// settings file, a hardware renderer.
Json CleanReport() {
  // CleanReport is the base that the tables below edit one fault at a time, so whatever it holds
  // must raise no problem. A new check that reads another field may need that field set here too.
  ReportParts parts;
  parts.status = HealthyStatus();
  // Assigning the braced list replaces the whole folder object of HealthyStatus, so only these two
  // members remain. The row LogFolderIsAFile adds isFolder itself.
  parts.status["log"]["folder"] = {{"path", "C:\\gpu_bug"}, {"exists", true}};
  // Warnings about the file as a whole and warnings about single lines are kept in two lists. Both
  // start empty, and the rows SettingsFileWarning and SettingsLineWarning each fill one of them.
  parts.check = {{"state", "read"}, {"warnings", Json::array()}, {"lines", Json::array()}};
  // Vendor and renderer agree on NVIDIA, and no adapters are given. An adapter mismatch can
  // therefore arise only in a test that sets the report's adapters itself.
  parts.gpu = {{"vendor", "NVIDIA Corporation"},
               {"renderer", "NVIDIA GeForce RTX 3060/PCIe/SSE2"},
               {"version", "4.6.0 NVIDIA 536.23"}};
  // One file has to be listed, because the row LogFileLarge edits the first entry of the list in
  // place.
  LogFileInfo file;
  file.name = "gpu-2.txt";
  file.size = 4000;
  file.access = LogFileAccess::kFree;
  parts.logFiles = LogFilesJson("C:\\gpu_bug", true, "", {file}, "gpu-2.txt");
  return BuildReportJson(parts);
}

// Narrows the sample machine's list to one adapter and keeps the other members of the list as they
// are. The index is not checked: 0 is the NVIDIA card, 1 the Intel one and 2 the software adapter.
AdapterList OnlyAdapter(size_t which) {
  AdapterList list = TwoAdapterMachine().Adapters();
  // The chosen adapter is copied into the braced list before the assignment replaces the old
  // adapters, so reading from the list being overwritten works.
  list.adapters = {list.adapters[which]};
  return list;
}

// One way to spoil a clean report, with the problem it must raise. Two tests walk the same rows:
// one checks the problem's content, the other the tab it is counted on.
struct ProblemCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing. It edits the report
  // in place, and the callers hand it a fresh copy for each row.
  void (*spoil)(Json* report);
  const char* code;
  const char* severity;
  const char* inText;  // a part of the problem's text
  // False asks only that the fix is not a string, as in the row NoContext.
  bool hasFix;
  // The default lets a row leave this out, and null skips the check.
  const char* inFix = nullptr;  // a part of the fix, where it depends on the cause
};

// Each row must raise exactly one problem on the report of CleanReport, or the first test below
// fails. The second test applies the same rows to a report that also lists the NVIDIA adapter,
// where one fault may raise more than one problem, so it makes no such demand.
const ProblemCase kProblemCases[] = {
    {"MakerFolderMissing", [](Json* r) { (*r)["status"]["makerFolder"]["exists"] = false; },
     "maker-folder-missing", "error", "does not exist", true},
    // As the status gives it: the missing folder also makes the log unwritable,
    // which is the same fault and no second problem.
    {"MakerFolderMissingAndLogUnwritable",
     [](Json* r) {
       (*r)["status"]["makerFolder"]["exists"] = false;
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem",
            "the maker folder C:\\Tessarin2 does not exist, and the library never "
            "makes it"},
           {"why", nullptr}};
     },
     "maker-folder-missing", "error", "does not exist", true},
    {"LogFolderUnwritable",
     [](Json* r) {
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem", "the log folder C:\\gpu_bug cannot be made in C:\\Tessarin2"},
           {"why", "Access is denied."}};
     },
     "folder-unwritable", "error",
     "cannot write its log: the log folder C:\\gpu_bug cannot be made in C:\\Tessarin2: Access "
     "is denied.",
     true},
    {"LogFileUnwritable",
     [](Json* r) {
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem", "the log file cannot be made in C:\\gpu_bug"},
           {"why", nullptr}};
     },
     "folder-unwritable", "error", "cannot write its log: the log file cannot be made in", true},
    {"LogFolderIsAFile",
     [](Json* r) {
       (*r)["status"]["log"]["folder"]["isFolder"] = false;
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem", "the log folder C:\\gpu_bug is a file, not a folder"},
           {"why", nullptr},
           {"reason", "not-a-folder"}};
     },
     "folder-unwritable", "error", "C:\\gpu_bug is a file, not a folder", true,
     "move the file C:\\gpu_bug away"},
    {"SettingsNotRead",
     [](Json* r) {
       (*r)["status"]["settingsFile"]["state"] = "not-read";
       (*r)["status"]["settingsFile"]["reason"] = "utf-16";
       (*r)["status"]["settingsFile"]["why"] = "it is saved as UTF-16";
     },
     "settings-not-read", "error", "reads nothing from", true},
    {"SettingsTooLarge",
     [](Json* r) {
       (*r)["status"]["settingsFile"]["state"] = "not-read";
       (*r)["status"]["settingsFile"]["reason"] = "too-large";
       (*r)["status"]["settingsFile"]["why"] = "it is 70000 bytes, above 64 KiB";
     },
     "settings-not-read", "error", "it is 70000 bytes", true, "keep it below 64 KiB"},
    {"SettingsUnreadable",
     [](Json* r) {
       (*r)["status"]["settingsFile"]["state"] = "not-read";
       (*r)["status"]["settingsFile"]["reason"] = "unreadable";
       (*r)["status"]["settingsFile"]["why"] = "Permission denied";
     },
     "settings-not-read", "error", "reads nothing from", true, "let the user read it"},
    {"LogFileHeld", [](Json* r) { (*r)["status"]["log"]["file"]["heldByAnotherProcess"] = true; },
     "log-file-held", "error", "held by another process", true},
    {"LogFileUnopenable",
     [](Json* r) { (*r)["status"]["log"]["file"]["openProblem"] = "Access is denied (error 5)"; },
     "log-file-unopenable", "error", "cannot be opened for writing", true},
    {"SettingsLineWarning",
     [](Json* r) {
       (*r)["check"]["lines"] = {
           {{"line", 3},
            {"warnings",
             {{{"code", "unknown-key"}, {"message", "unknown key \"gpu.trace_al\""}}}}}};
     },
     "settings-warning", "warning", "line 3: unknown key \"gpu.trace_al\"", true},
    {"SettingsFileWarning",
     [](Json* r) {
       (*r)["check"]["warnings"] = {{{"code", "nul-byte"}, {"message", "the file holds a NUL"}}};
     },
     "settings-warning", "warning", "the file holds a NUL", true},
    {"IndexRefused",
     [](Json* r) { (*r)["status"]["log"]["index"]["refusal"] = "holds ':' at offset 1"; },
     "index-refused", "warning", "zn_index is refused", true},
    {"LogFileLarge",
     [](Json* r) {
       (*r)["logFiles"]["files"][0]["size"] = 1048577;
       (*r)["logFiles"]["files"][0]["emptiedAtNextStart"] = true;
     },
     "log-file-large", "warning", "the next start empties it: attach it now", true},
    {"LogFileLargeUnlisted",
     [](Json* r) {
       (*r)["logFiles"]["files"] = Json::array();
       (*r)["status"]["log"]["emptiedAtNextStart"] = true;
     },
     "log-file-large", "warning", "the next start empties it: attach it now", true},
    {"Llvmpipe", [](Json* r) { (*r)["gpu"]["renderer"] = "llvmpipe (LLVM 15.0.6, 256 bits)"; },
     "software-renderer", "warning", "no hardware acceleration", true},
    {"AdapterMismatch", [](Json* r) { (*r)["adapters"] = AdaptersJson(OnlyAdapter(1)); },
     "adapter-mismatch", "warning",
     "DXGI names the adapter \"Intel(R) UHD Graphics\", but the OpenGL renderer \"NVIDIA "
     "GeForce RTX 3060/PCIe/SSE2\" is NVIDIA's",
     true},
    {"LoggingOff", [](Json* r) { (*r)["status"]["config"]["traceLevel"] = 0; }, "logging-off",
     "note", "Logging is off", true},
    {"Console", [](Json* r) { (*r)["status"]["config"]["console"] = true; }, "console-log", "note",
     "console window", true},
    {"NoContext",
     [](Json* r) {
       (*r)["gpu"] = {{"error", "no OpenGL context: no display"}};
     },
     "no-gl-context", "note", "no display", false},
};

TEST(Problems, ACleanReportHasNone) {
  // Finding nothing gives an empty array, not null, and the text form still prints a line for it.
  EXPECT_EQ(ProblemsJson(CleanReport()), Json::array());
  EXPECT_EQ(ProblemsText(Json::array()), "  none found\n");
  // Where the system cannot tell who holds the log (Wine), that is no problem.
  Json unknown = CleanReport();
  // The member has three states: true raises log-file-held, while false and null raise nothing.
  unknown["status"]["log"]["file"]["heldByAnotherProcess"] = nullptr;
  EXPECT_EQ(ProblemsJson(unknown), Json::array());
  // zninfo's own log, however large, is no part of the case.
  Json own = CleanReport();
  // This entry is larger than the one in the row LogFileLarge and is marked as emptied at the next
  // start just the same. Only zninfosOwn sets it apart, so that mark has to outweigh the other
  // two.
  own["logFiles"]["files"].push_back({{"name", "gpu-zninfo.txt"},
                                      {"path", "C:\\gpu_bug\\gpu-zninfo.txt"},
                                      {"size", 2000000},
                                      {"emptiedAtNextStart", true},
                                      {"zninfosOwn", true}});
  EXPECT_EQ(ProblemsJson(own), Json::array());
  // gpu.info alone (trace level 1) is logging on.
  Json info = CleanReport();
  // The counterpart of the row LoggingOff, which uses 0: the line between off and on runs between
  // 0 and 1.
  info["status"]["config"]["traceLevel"] = 1;
  EXPECT_EQ(ProblemsJson(info), Json::array());
}

TEST(Problems, EachProblemIsRaisedWithItsSeverityAndFix) {
  for (const ProblemCase& c : kProblemCases) {
    // Built anew for each row, so that no fault carries over into the next.
    Json report = CleanReport();
    c.spoil(&report);
    const Json problems = ProblemsJson(report);
    EXPECT_EQ(problems.size(), 1u) << c.name << ": " << problems.dump();
    // The expectation above does not stop the test, so this skips the row instead: the later rows
    // still run, and an empty list is never indexed.
    if (problems.size() != 1) continue;
    EXPECT_EQ(problems[0]["code"], c.code) << c.name;
    EXPECT_EQ(problems[0]["severity"], c.severity) << c.name;
    EXPECT_TRUE(Contains(problems[0]["text"], c.inText)) << c.name << ": " << problems[0]["text"];
    EXPECT_EQ(problems[0]["fix"].is_string(), c.hasFix) << c.name;
    // Needed where one code has several fixes: settings-not-read advises keeping the file below 64
    // KiB when it is too large, but letting the user read it when it is unreadable.
    if (c.inFix != nullptr) {
      EXPECT_TRUE(Contains(StringMember(problems[0], "fix"), c.inFix))
          << c.name << ": " << problems[0]["fix"];
    }
  }
}

// The count on each tab of the page, by the section's key.
std::map<std::string, int> TabCounts(const Json& report) {
  // The counts are read from the finished page rather than from the JSON, so the test sees what a
  // reader of the tabs sees.
  const std::string page = ReportHtml(report);
  std::map<std::string, int> counts;
  for (const SectionName& name : ReportSections()) {
    // The id and data-warnings must stand side by side in the tag, in this order and spacing, for
    // the search to find them.
    const std::string start = std::string("<section id=\"") + name.key + "\" data-warnings=\"";
    const size_t at = page.find(start);
    // For data-warnings="3" the search ends just before the 3, and atoi reads the digits up to the
    // closing quote. A section not found gives -1, which keeps it apart from one that is there
    // with 0 warnings.
    counts[name.key] = at == std::string::npos ? -1 : atoi(page.c_str() + at + start.size());
  }
  return counts;
}

// Each problem belongs to a section of the report, and the tab of that
// section counts it (a note is counted nowhere): a large log on the log
// files tab, a software renderer on the GPU tab, the adapter that does not
// draw on the adapters tab, whether its section shows other warnings or not.
TEST(Problems, EachProblemIsCountedOnTheTabOfItsSection) {
  // With its adapter listed, so that the adapters tab shows no warning of
  // its own to start with.
  Json clean = CleanReport();
  clean["adapters"] = AdaptersJson(OnlyAdapter(0));
  // The list that CleanReport built dates from before the adapter was added, so it is made again
  // before the page is drawn.
  clean["problems"] = ProblemsJson(clean);
  // Stops the test at once, since the expected counts below take this report as having no
  // problems.
  ASSERT_EQ(clean["problems"], Json::array());
  // The sections may have counts of their own, so the test compares against this baseline and not
  // against zero.
  const std::map<std::string, int> before = TabCounts(clean);
  for (const ProblemCase& c : kProblemCases) {
    Json report = clean;
    c.spoil(&report);
    // Spoiling edits only the JSON and leaves the stored list as it was. Without this the page
    // would still show the clean report's problems.
    report["problems"] = ProblemsJson(report);
    std::map<std::string, int> expected = before;
    std::string sections;
    for (const Json& problem : report["problems"]) {
      const std::string section = StringMember(problem, "section");
      // For a note this is the only check of its section, because the loop then moves on without
      // touching the counts. Using count() adds no key to the map.
      EXPECT_EQ(expected.count(section), 1u) << c.name << ": no section " << section;
      sections += " " + section;
      // A note adds nothing to its own section nor to the problems tab, so the row Console must
      // leave the counts equal to the baseline.
      if (StringMember(problem, "severity") == "note") continue;
      // Every error or warning counts twice, once here and once on the problems tab: a large log
      // raises both numbers by one.
      ++expected[section];
      ++expected["problems"];
    }
    std::map<std::string, int> counts = TabCounts(report);
    // Copying the expected value over takes the headline out of the comparison while the maps are
    // still compared whole.
    counts["headline"] = expected["headline"];  // the headline says what it says of its own
    EXPECT_EQ(counts, expected) << c.name << " belongs to" << sections;
  }
}

TEST(Problems, ErrorsComeFirstAndTheReportCarriesTheList) {
  // The sample report already brings a mistyped settings key and a large log, so the held file set
  // below makes three problems.
  ReportParts parts = TwoAdapterReport();
  parts.status["log"]["file"]["heldByAnotherProcess"] = true;
  // The fault is set in the parts before the build, so the list checked here is the one
  // BuildReportJson stores by itself.
  const Json report = BuildReportJson(parts);
  std::vector<std::string> codes;
  for (const Json& p : report["problems"]) codes.push_back(p["code"]);
  // The held file (an error) before the mistyped key and the large log.
  EXPECT_EQ(codes,
            (std::vector<std::string>{"log-file-held", "settings-warning", "log-file-large"}));
  const std::string text = ProblemsText(report["problems"]);
  EXPECT_TRUE(Contains(text, "  ERROR    The log file")) << text;
  // The fix lines up under the problem's text: two spaces, ERROR and four more spaces make the
  // eleven columns of its indent.
  EXPECT_TRUE(Contains(text, "           fix: close the other process")) << text;
  const std::string page = ReportHtml(report);
  // Errors and warnings count alike here: one error and two warnings give 3.
  EXPECT_TRUE(Contains(page, "<section id=\"problems\" data-warnings=\"3\"")) << page;
  EXPECT_TRUE(Contains(page, "<li class=\"error\"><span class=\"badge error\">error</span>"));

  // A note found before a warning still comes after it.
  Json notes = CleanReport();
  notes["status"]["config"]["traceLevel"] = 0;
  notes["gpu"]["renderer"] = "llvmpipe (LLVM 15.0.6, 256 bits)";
  codes.clear();
  // The list stored in the report is older than the two edits above, so it is worked out again.
  for (const Json& p : ProblemsJson(notes)) codes.push_back(p["code"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"software-renderer", "logging-off"}));
}

// One pairing of the adapters the system names with the vendor and renderer that OpenGL gives.
struct AdapterPairCase {
  const char* name;
  AdapterList adapters;
  const char* vendor;
  const char* renderer;
  const char* inText;  // null: no problem raised
};

// The adapter that the system names against the renderer that draws.
TEST(Problems, AnAdapterThatIsNotTheRendererIsRaised) {
  // A mismatch is raised when none of the listed adapters fits the renderer, so one fitting card
  // among several is enough to keep quiet, as with the laptop's Intel card. It also stays quiet
  // when there is nothing firm to compare: IDs not known, a vendor that IDs do not tell, or no
  // adapter at all.
  const AdapterPairCase cases[] = {
      {"Wine's stand-in over llvmpipe", WineStandIn(), "Mesa/X.org",
       "llvmpipe (LLVM 15.0.6, 256 bits)",
       "DXGI names the adapter \"NVIDIA GeForce GTX 470\", but the OpenGL renderer \"llvmpipe "
       "(LLVM 15.0.6, 256 bits)\" draws in software: the adapter is Wine's stand-in"},
      {"NVIDIA over an AMD renderer", OnlyAdapter(0), "AMD", "AMD Radeon RX 6800 (radeonsi)",
       "is AMD's: the application's OpenGL does not draw on that adapter"},
      {"GDI Generic behind two cards", TwoAdapterMachine().Adapters(), "Microsoft Corporation",
       "GDI Generic",
       "the adapters \"NVIDIA GeForce RTX 3060 Laptop GPU\", \"Intel(R) UHD Graphics\", but"},
      {"nouveau over an Intel adapter", OnlyAdapter(1), "nouveau", "NV106",
       "is NVIDIA's: the application's OpenGL does not draw on that adapter"},
      {"AMD's driver by its old name over an NVIDIA adapter", OnlyAdapter(0),
       "ATI Technologies Inc.", "AMD FirePro W5100", "is AMD's"},
      {"AMD by its vendor text alone", OnlyAdapter(1), "AMD",
       "AMD Custom GPU 0405 (vangogh, LLVM 15.0.7, DRM 3.49)", "is AMD's"},
      {"AMD by its full name", OnlyAdapter(0), "Advanced Micro Devices, Inc.", "AMD FirePro W7100",
       "is AMD's"},
      {"an adapter whose IDs are not known",
       [] {
         AdapterList list = OnlyAdapter(0);
         // Adapter and renderer are the same as in the row "NVIDIA over an AMD renderer", which
         // does raise the problem. The silence expected here therefore comes from this flag alone.
         list.adapters[0].idsKnown = false;
         list.adapters[0].idsWhy = "the card names no PCI device";
         return list;
       }(),
       "AMD", "AMD Radeon RX 6800 (radeonsi)", nullptr},
      {"NVIDIA and its renderer", OnlyAdapter(0), "NVIDIA Corporation",
       "NVIDIA GeForce RTX 3060 Laptop GPU/PCIe/SSE2", nullptr},
      {"Wine's stand-in over the host's NVIDIA", WineStandIn(), "NVIDIA Corporation",
       "NVIDIA GeForce GTX 1080/PCIe/SSE2", nullptr},
      {"the laptop's second card draws", TwoAdapterMachine().Adapters(), "Intel",
       "Mesa Intel(R) UHD Graphics (TGL GT1)", nullptr},
      {"a software adapter and a software renderer", OnlyAdapter(2), "Mesa",
       "llvmpipe (LLVM 15.0.6, 256 bits)", nullptr},
      {"a renderer of no vendor that IDs tell", OnlyAdapter(0), "VMware, Inc.",
       "SVGA3D; build: RELEASE", nullptr},
      {"no adapter known", FailingMachine().Adapters(), "Mesa", "llvmpipe", nullptr},
  };
  for (const AdapterPairCase& c : cases) {
    Json report = CleanReport();
    report["adapters"] = AdaptersJson(c.adapters);
    // The version text stays NVIDIA's in every row, also where the renderer is AMD's or Intel's,
    // so the outcome must not hang on it.
    report["gpu"]["vendor"] = c.vendor;
    report["gpu"]["renderer"] = c.renderer;
    // Stays null unless the loop finds a mismatch, which is what is_object() tests below.
    Json mismatch;
    // A row may raise other problems as well, such as software-renderer for llvmpipe. They are
    // passed over, not counted as failures.
    for (const Json& problem : ProblemsJson(report))
      if (problem["code"] == "adapter-mismatch") mismatch = problem;
    EXPECT_EQ(mismatch.is_object(), c.inText != nullptr) << c.name << ": " << mismatch.dump();
    // Leaves rows that expect silence, and rows that already failed above, before the severity and
    // text of a missing problem are read.
    if (c.inText == nullptr || !mismatch.is_object()) continue;
    EXPECT_EQ(mismatch["severity"], "warning") << c.name;
    EXPECT_TRUE(Contains(mismatch["text"], c.inText)) << c.name << ": " << mismatch["text"];
  }
}

struct RendererCase {
  const char* renderer;
  bool software;
};

TEST(Problems, SoftwareRenderersAreKnownByName) {
  // "Mesa LLVMPIPE" shows that case does not matter and that the name may stand anywhere in the
  // text. The AMD row holds "LLVM" and is still hardware, so that word alone must not match. An
  // empty name counts as not software.
  const RendererCase cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"GDI Generic", true},
      {"Microsoft Basic Render Driver", true},
      {"Mesa LLVMPIPE", true},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
  };
  for (const RendererCase& c : cases)
    EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace zn::zninfo
