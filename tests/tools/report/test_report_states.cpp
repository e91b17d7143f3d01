// test_report_states.cpp - the report of a library in each odd state (no
// settings file, a log folder that cannot be made, a log file that cannot be
// opened, a log folder that cannot be listed or holds no file, notices that
// could not be read back) as its headline, its text and its page say it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/report/report_sample.h"
#include "tools/report/report_test_helpers.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

const char kFolder[] = "C:\\Users\\ana\\AppData\\Roaming\\Tessarin2\\gpu_bug";

// The page's section `key`, from its opening tag to its end.
std::string PageSection(const std::string& page, const std::string& key) {
  const size_t start = page.find("<section id=\"" + key + "\"");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</section>", start) - start);
}

// What the report's own texts say: the headline, the problems, the log files.
std::string ReportTexts(const Json& report) {
  std::string text;
  for (const Json& line : report["headline"]["lines"]) text += StringMember(line, "text") + "\n";
  return text + ProblemsText(report["problems"]) + LogFilesText(report["logFiles"]);
}

struct ReportStateCase {
  const char* name;
  void (*change)(Json* report);
  std::vector<const char*> inText;
  std::vector<std::pair<const char*, const char*>> inPage;  // section, part
  const char* notInPage = nullptr;
};

TEST(ReportStates, TheHeadlineTheTextAndThePageSayTheSame) {
  const ReportStateCase cases[] = {
      {"no settings file",
       [](Json* r) {
         (*r)["status"]["settingsFile"] = {{"path", "C:\\Tessarin2\\debug.txt"},
                                           {"found", false},
                                           {"state", "absent"},
                                           {"reason", nullptr},
                                           {"why", nullptr},
                                           {"warningCount", 0}};
         (*r)["check"] = {{"file", "C:\\Tessarin2\\debug.txt"},
                          {"state", "absent"},
                          {"reason", nullptr},
                          {"why", nullptr},
                          {"warningCount", 0}};
       },
       {"No settings file: every setting is off\n"},
       {{"status", "<code>C:\\Tessarin2\\debug.txt</code><br>not found: every setting is off"},
        {"check", "<tr><th>state</th><td>absent</td></tr>"},
        {"check", "<tr><th>warning count</th><td>0</td></tr>"}}},
      {"a log folder that cannot be made",
       [](Json* r) {
         Json& log = (*r)["status"]["log"];
         log["folder"]["exists"] = false;
         log["file"]["exists"] = false;
         log["writable"] = {{"ok", false},
                            {"problem", "the log folder cannot be made"},
                            {"why", "Access is denied."}};
       },
       {"Logging is on (TRACE_ALL), but the library cannot write its log file: the log folder "
        "cannot be made: Access is denied.\n",
        "No log file, and none can be made\n",
        "ERROR    The library cannot write its log: the log folder cannot be made: Access is "
        "denied.\n"},
       {{"status", "gpu_bug</code> &mdash; missing, and it cannot be made</td>"}}},
      {"a log folder that the first line makes",
       [](Json* r) {
         (*r)["status"]["log"]["folder"]["exists"] = false;
         (*r)["status"]["log"]["file"]["exists"] = false;
       },
       {"No log file yet\n"},
       {{"status", "gpu_bug</code> &mdash; made by the first log line</td>"}}},
      {"a log file that cannot be opened",
       [](Json* r) { (*r)["status"]["log"]["file"]["openProblem"] = "Access is denied (error 5)"; },
       {"The log file cannot be opened for writing: Access is denied (error 5)\n",
        "ERROR    The log file C:\\Users\\ana\\AppData\\Roaming\\Tessarin2\\gpu_bug\\gpu-2.txt "
        "cannot be opened for writing: Access is denied (error 5)\n"},
       {{"status", " &mdash; cannot be opened: Access is denied (error 5)</td>"}}},
      {"zn_index that is no text",
       [](Json* r) {
         (*r)["status"]["log"]["index"] = {{"set", true},
                                           {"value", nullptr},
                                           {"used", false},
                                           {"refusal", "is not valid UTF-16"}};
       },
       {"zn_index is refused (it is not valid UTF-16): the log goes to gpu-.txt"},
       {{"status",
         "<th>zn_index</th><td><span class=\"badge\">warning</span>set &mdash; "
         "refused: it is not valid UTF-16</td>"}}},
      {"a log folder that cannot be listed",
       [](Json* r) {
         (*r)["logFiles"] = LogFilesJson(kFolder, false, "Access is denied (error 5)", {}, "");
       },
       {"\n  not listed: Access is denied (error 5)\n"},
       {{"logFiles",
         "<div class=\"warn\"><span class=\"badge\">warning</span>not listed: Access "
         "is denied (error 5)</div>"}}},
      {"a log folder with no file in it",
       [](Json* r) { (*r)["logFiles"] = LogFilesJson(kFolder, true, "", {}, "gpu-2.txt"); },
       {"gpu_bug\n  no log files\n"},
       {{"logFiles", "<p class=\"empty\">no log files</p>"}}},
      {"notices missed and none read",
       [](Json* r) {
         (*r)["notices"] = Json::array();
         (*r)["noticesMissed"] = "the library printed into a console that cannot be read back";
       },
       {},
       {{"notices", "missing: the library printed into a console that cannot be read back"}},
       "<p class=\"empty\">none</p>"},
  };
  for (const ReportStateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json report = BuildReportJson(TwoAdapterReport());
    c.change(&report);
    report["headline"] = HeadlineJson(report["status"], "");
    report["problems"] = ProblemsJson(report);
    const std::string text = ReportTexts(report);
    for (const char* part : c.inText) EXPECT_TRUE(Contains(text, part)) << part << "\nin\n" << text;
    const std::string page = ReportHtml(report);
    for (const auto& [section, part] : c.inPage) {
      EXPECT_TRUE(Contains(PageSection(page, section), part)) << part << "\nin\n"
                                                              << PageSection(page, section);
    }
    if (c.notInPage != nullptr) {
      EXPECT_FALSE(Contains(page, c.notInPage));
    }
  }
}

// zninfo's own log is told by its index in any letter case, and no other
// file whose index is made of letters is taken for it.
TEST(ReportStates, ZninfosOwnLogIsToldInAnyLetterCase) {
  LogFileInfo own, other;
  own.name = "gpu-zninfo.txt", own.index = "zninfo";
  other.name = "gpu-render.txt", other.index = "render";
  own.access = other.access = LogFileAccess::kFree;
  const Json json = LogFilesJson(kFolder, true, "", {own, other}, "gpu-render.txt");
  EXPECT_EQ(json["files"][0]["zninfosOwn"], true);
  EXPECT_EQ(json["files"][1]["zninfosOwn"], false);
  const std::string text = LogFilesText(json);
  EXPECT_TRUE(Contains(text, "gpu-zninfo.txt      0 bytes  time unknown  free  (zninfo's own log"))
      << text;
  EXPECT_TRUE(Contains(text, "gpu-render.txt      0 bytes  time unknown  free\n")) << text;
}

// Holders that cannot be told, none with a reason: each row says so, and no
// empty reason is said below them.
TEST(ReportStates, UnknownHoldersWithoutAReasonShareNone) {
  LogFileInfo a, b;
  a.name = "gpu-1.txt", b.name = "gpu-2.txt";
  a.access = b.access = LogFileAccess::kUnknown;
  const std::string text = LogFilesText(LogFilesJson(kFolder, true, "", {a, b}, ""));
  EXPECT_TRUE(Contains(text, "gpu-1.txt      0 bytes  time unknown  holder unknown\n")) << text;
  EXPECT_TRUE(Contains(text, "gpu-2.txt      0 bytes  time unknown  holder unknown\n")) << text;
  EXPECT_FALSE(Contains(text, "(holder unknown:")) << text;
}

// What a log line holds that shows nothing: DEL and a byte-order mark read
// alike in the text and the page; a tab is spelled \t in the text, and the
// page, which keeps the line's white space, shows it as a tab.
TEST(ReportStates, WhatShowsNothingInALogLine) {
  ReportParts parts = TwoAdapterReport();
  parts.logTail = LogTailJson("gpu-2.txt", true, "",
                              {"render  a\tb\x7F"
                               "c \xEF\xBB\xBFz"},
                              200);
  EXPECT_TRUE(Contains(LogTailText(parts.logTail), "  render  a\\tb\\x7Fc \\xEF\\xBB\\xBFz\n"));
  EXPECT_TRUE(Contains(PageSection(ReportHtml(BuildReportJson(parts)), "logTail"),
                       "<span class=\"tag\">render</span>a\tb\\x7Fc \\xEF\\xBB\\xBFz</div>"));
}

// Windows under Wine, and a Windows whose version is not known: the system
// section's JSON says which, and the text and the page carry its summary.
TEST(ReportStates, TheSystemSectionOfWindowsUnderWine) {
  SystemFacts wine;
  wine.family = "Windows";
  wine.wineVersion = "8.0";
  wine.wineHost = "Linux 6.1.0";
  const Json system = SystemJson(wine);
  EXPECT_EQ(system["windows"], nullptr);
  EXPECT_EQ(system["wine"], (Json{{"version", "8.0"}, {"host", "Linux 6.1.0"}}));
  EXPECT_FALSE(system.contains("kernel"));
  // Without the machine's details (as "zninfo log" has it), the summary alone.
  EXPECT_EQ(SystemText(system), Row("system", StringMember(system, "summary")));
  ReportParts parts = TwoAdapterReport();
  parts.system = system;
  const std::string page = PageSection(ReportHtml(BuildReportJson(parts)), "system");
  EXPECT_TRUE(Contains(page, "<th>system</th><td>" + HtmlText(StringMember(system, "summary"))))
      << page;
}

}  // namespace
}  // namespace zn::zninfo
