// test_report.cpp - the report's headline, its JSON shape, the page's
// escaping and self-containment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/report/report_sample.h"
#include "zninfo/output/json_text.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// Feeds made-up facts through the report builders and checks the headline, the log table, the
// report JSON and the HTML page that come out. The headline tests start from HealthyStatus, change
// single fields and build the headline again; the table and page tests swap parts of SampleReport
// and carry them through BuildReportJson into ReportHtml. Marks and LineText build a fresh
// headline from the status at each call, so a changed field counts in the next expectation. Both
// address headline lines by position, and an added line shifts the later ones.
std::vector<bool> Marks(const Json& status) {
  std::vector<bool> marks;
  const Json headline = HeadlineJson(status, "");
  for (const Json& line : headline["lines"]) marks.push_back(line["warning"]);
  return marks;
}

std::string LineText(const Json& status, size_t line) {
  return HeadlineJson(status, "")["lines"][line]["text"];
}

TEST(Headline, SaysWhereTheLogGoesAndMarksWhatNeedsAttention) {
  Json s = HealthyStatus();
  const std::string logFile = s["log"]["file"]["path"];
  EXPECT_EQ(LineText(s, 0), "Logging is on (TRACE_ALL): lines go to " + logFile);
  EXPECT_EQ(LineText(s, 1), "Settings file read, no warnings");
  EXPECT_EQ(LineText(s, 2), "No other process holds the log file");
  EXPECT_EQ(Marks(s), (std::vector<bool>{false, false, false}));

  s["config"]["traceLevel"] = 0;
  EXPECT_EQ(Marks(s)[0], true);
  // The level is raised again so that the mark below cannot come from level 0: with the console
  // on, the first line is marked even though logging is on.
  s["config"]["traceLevel"] = 2;
  s["config"]["console"] = true;
  EXPECT_NE(LineText(s, 0).find("console window"), std::string::npos);
  EXPECT_EQ(Marks(s)[0], true);

  // A fresh status drops the console setting and the changed level, which would otherwise carry
  // over into the checks that follow.
  s = HealthyStatus();
  s["settingsFile"]["warningCount"] = 2;
  EXPECT_EQ(LineText(s, 1), "Settings file read, 2 warnings (see the settings check)");
  EXPECT_EQ(Marks(s)[1], true);
  // The warning count is still 2 here, so this also shows that the state outranks it: a file that
  // is not read gives its reason and no count.
  s["settingsFile"]["state"] = "not-read";
  s["settingsFile"]["why"] = "it is saved as UTF-16";
  EXPECT_EQ(LineText(s, 1),
            "Settings file found, but the library reads nothing from it: it is saved as UTF-16");
  // The old reason and count are still in place, and the line for an absent file shows neither.
  s["settingsFile"]["state"] = "absent";
  EXPECT_EQ(LineText(s, 1), "No settings file: every setting is off");

  s = HealthyStatus();
  s["log"]["file"]["heldByAnotherProcess"] = true;
  EXPECT_NE(LineText(s, 2).find("held by another process"), std::string::npos);
  EXPECT_EQ(Marks(s)[2], true);
  // A refused index adds a line of its own at position 2 and pushes the log file's line to
  // position 3, so the marks grow from three to four.
  s["log"]["index"]["refusal"] = "holds ':' at offset 1, which a file name may not";
  EXPECT_EQ(Marks(s), (std::vector<bool>{false, false, true, true}));
  EXPECT_NE(LineText(s, 2).find("zn_index is refused"), std::string::npos);
  // heldByAnotherProcess is still true, but a missing file takes precedence over the question of
  // who holds it.
  s["log"]["file"]["exists"] = false;
  EXPECT_EQ(LineText(s, 3), "No log file yet");
}

// Where the system cannot say who holds the log file (Wine), that is neither
// a warning nor all clear, and text, JSON and page all say "holder unknown".
TEST(Headline, AHolderThatCannotBeToldIsUnknownNotOk) {
  Json s = HealthyStatus();
  // null is a third answer beside true and false; taking it for false would give the "ok" badge
  // that is ruled out below.
  s["log"]["file"]["heldByAnotherProcess"] = nullptr;
  s["log"]["file"]["heldUnknown"] = "the system does not say which processes have the file open";
  const Json headline = HeadlineJson(s, "");
  EXPECT_EQ(LineText(s, 2),
            "Log file holder unknown (the system does not say which processes have the file "
            "open)");
  EXPECT_EQ(Marks(s), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(headline["lines"][2].value("unknown", false));
  EXPECT_EQ(headline["logFileHeld"], nullptr);
  // SampleReport has a held log file in its own status, so that status is replaced before the page
  // is built.
  ReportParts parts = SampleReport();
  parts.status = s;
  const std::string page = ReportHtml(BuildReportJson(parts));
  EXPECT_NE(page.find("<li class=\"unknown\"><span class=\"badge unknown\">unknown</span>Log "
                      "file holder unknown"),
            std::string::npos);
  EXPECT_EQ(page.find("<span class=\"ok\">ok</span>Log file holder"), std::string::npos);
  EXPECT_NE(page.find("holder unknown (the system does not say"), std::string::npos);
}

// One answer about a log file's holder: access and why go into the row, inText and inPage are
// fragments to find in the two outputs. They are separate because the wording differs, as with
// "HELD by a process" in the text and "held by a process" on the page.
struct LogFileRowCase {
  LogFileAccess access;
  const char* why;
  const char* inText;
  const char* inPage;
  bool warning;  // the page marks the row
};

// The table of log files reads as a table: the sizes in one column however
// long the names, the legend only where a row has its mark, and a reason
// that every unknown holder shares said once rather than on every row.
TEST(LogFiles, TheTableLinesUpAndSaysEachThingOnce) {
  const auto file = [](const char* name, LogFileAccess access, const char* why) {
    LogFileInfo f;
    f.name = name;
    f.access = access;
    f.accessWhy = why;
    f.size = 84;
    return f;
  };
  const char* const shared =
      "the system does not say which processes have the file open (status 0xC0000002)";
  const Json json =
      LogFilesJson("gpu_bug", true, "",
                   {file("gpu-.txt", LogFileAccess::kUnknown, shared),
                    file("gpu-big.txt", LogFileAccess::kUnknown, shared),
                    file("gpu-\xc3\xa9t\xc3\xa9.txt", LogFileAccess::kUnknown, shared)},
                   "gpu-9.txt");
  const std::string text = LogFilesText(json);
  EXPECT_EQ(text,
            "Log folder gpu_bug\n"
            "    gpu-.txt        84 bytes  time unknown  holder unknown\n"
            "    gpu-big.txt     84 bytes  time unknown  holder unknown\n"
            "    gpu-\xc3\xa9t\xc3\xa9.txt     84 bytes  time unknown  holder unknown\n"
            "  (holder unknown: " +
                std::string(shared) + ")\n");

  // With the current file among them the legend is there; reasons that
  // differ stay on their rows.
  const std::string current =
      LogFilesText(LogFilesJson("gpu_bug", true, "",
                                {file("gpu-.txt", LogFileAccess::kUnknown, "one"),
                                 file("gpu-9.txt", LogFileAccess::kUnknown, "two")},
                                "gpu-9.txt"));
  EXPECT_NE(current.find("  * gpu-9.txt"), std::string::npos) << current;
  EXPECT_NE(current.find("holder unknown (one)\n"), std::string::npos) << current;
  EXPECT_NE(current.find("holder unknown (two)\n"), std::string::npos) << current;
  EXPECT_NE(current.find("(* the current instance's file)"), std::string::npos) << current;
}

// A log file that is not there yet is no fault: the page says so as the
// text does, with no warning, whatever the system said when it was opened;
// one that is there and cannot be read is a warning in both.
TEST(LogTail, ALogNotThereYetIsNoWarningInThePage) {
  const struct {
    bool exists;
    const char* inText;
    const char* inPage;
    int warnings;
  } cases[] = {
      {false, "gpu-nosuch.txt: no log file yet\n", "<p class=\"empty\">no log file yet</p>", 0},
      {true, "gpu-nosuch.txt: cannot be read: File not found.\n",
       "warning</span>cannot be read: File not found.", 1},
  };
  for (const auto& c : cases) {
    ReportParts parts = SampleReport();
    parts.logTail = LogTailJson("gpu-nosuch.txt", c.exists, "File not found.", {}, 200);
    EXPECT_EQ(LogTailText(parts.logTail), c.inText);
    const std::string page = ReportHtml(BuildReportJson(parts));
    EXPECT_NE(page.find(c.inPage), std::string::npos) << c.inText;
    EXPECT_NE(
        page.find("<section id=\"logTail\" data-warnings=\"" + std::to_string(c.warnings) + "\""),
        std::string::npos)
        << c.inText;
  }
}

// Each answer about a log file's holder in the log table, and zninfo's own
// log told apart from the application's.
TEST(LogFiles, EachAnswerAboutTheHolderInTextAndPage) {
  // Held and unopenable files count as warnings; an unknown holder does not, though the page gives
  // it a badge. The free row looks for the whole table cell, since the bare word could match
  // elsewhere in the page.
  const LogFileRowCase cases[] = {
      {LogFileAccess::kFree, "", "free", "<td>free</td>", false},
      {LogFileAccess::kHeld, "", "HELD by a process", "held by a process", true},
      {LogFileAccess::kCannotOpen, "Access is denied.", "cannot be opened: Access is denied.",
       "cannot be opened: Access is denied.", true},
      {LogFileAccess::kUnknown, "status 0xC0000002", "holder unknown (status 0xC0000002)",
       "<span class=\"badge unknown\">unknown</span>holder unknown (status 0xC0000002)", false},
      {LogFileAccess::kUnknown, "open in: tessarin.exe (4242)",
       "holder unknown (open in: tessarin.exe (4242))",
       "holder unknown (open in: tessarin.exe (4242))", false},
  };
  for (const LogFileRowCase& c : cases) {
    LogFileInfo file;
    file.name = "gpu-2.txt";
    file.index = "2";
    file.access = c.access;
    file.accessWhy = c.why;
    ReportParts parts = SampleReport();
    // This replaces the sample's own held file, so the section's warning count below comes from
    // the one row under test: 1 if it warns, 0 if not.
    parts.logFiles = LogFilesJson("gpu_bug", true, "", {file}, "gpu-2.txt");
    const std::string text = LogFilesText(parts.logFiles);
    EXPECT_NE(text.find(c.inText), std::string::npos) << c.inText << " in\n" << text;
    const std::string page = ReportHtml(BuildReportJson(parts));
    EXPECT_NE(page.find(c.inPage), std::string::npos) << c.inPage;
    EXPECT_NE(page.find(std::string("<section id=\"logFiles\" data-warnings=\"") +
                        (c.warning ? "1" : "0") + "\""),
              std::string::npos)
        << c.inText;
  }

  // Both files are free, so the note on zninfo's own log cannot come from the holder's answer; the
  // two differ in name and index.
  LogFileInfo own, application;
  own.name = "gpu-zninfo.txt", own.index = "zninfo", own.access = LogFileAccess::kFree;
  application.name = "gpu-2.txt", application.index = "2";
  application.access = LogFileAccess::kFree;
  ReportParts parts = SampleReport();
  parts.logFiles = LogFilesJson("gpu_bug", true, "", {application, own}, "gpu-2.txt");
  EXPECT_EQ(parts.logFiles["files"][0]["zninfosOwn"], false);
  EXPECT_EQ(parts.logFiles["files"][1]["zninfosOwn"], true);
  const std::string text = LogFilesText(parts.logFiles);
  EXPECT_NE(text.find("free  (zninfo's own log, not the application's)\n"), std::string::npos)
      << text;
  // The note does stand in the other file's row, so the search is cut down to the application's
  // line, from its name up to the next line end.
  const size_t applicationLine = text.find("gpu-2.txt");
  EXPECT_EQ(text.substr(applicationLine, text.find('\n', applicationLine) - applicationLine)
                .find("zninfo's own"),
            std::string::npos)
      << text;
  EXPECT_NE(ReportHtml(BuildReportJson(parts))
                .find("gpu-zninfo.txt <em>(zninfo&#39;s own, not the application&#39;s)</em>"),
            std::string::npos);
}

// A folder that the library cannot write: the headline says so first, with
// the system's reason, rather than where lines would go.
TEST(Headline, WarnsWhenTheLibraryCannotWriteItsLog) {
  Json s = HealthyStatus();
  s["log"]["file"]["exists"] = false;
  s["log"]["writable"] = {{"ok", false},
                          {"problem", "the log file cannot be made in C:\\gpu_bug"},
                          {"why", "Access is denied."}};
  EXPECT_EQ(LineText(s, 0),
            "Logging is on (TRACE_ALL), but the library cannot write its log file: the log file "
            "cannot be made in C:\\gpu_bug: Access is denied.");
  EXPECT_EQ(LineText(s, 2), "No log file, and none can be made");
  EXPECT_EQ(Marks(s), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(HeadlineJson(s, "")["logTo"], Json(nullptr));

  s["config"]["traceLevel"] = 0;
  // Off is no contrast to a file that cannot be written: the forced lines
  // need it too.
  EXPECT_EQ(LineText(s, 0),
            "Logging is off (TRACE_NONE): only forced lines are written, and the library cannot "
            "write its log file for them: the log file cannot be made in C:\\gpu_bug: Access is "
            "denied.");
  s["log"]["writable"] = {{"ok", true}, {"problem", nullptr}, {"why", nullptr}};
  EXPECT_EQ(LineText(s, 2), "No log file yet");
  EXPECT_EQ(Marks(s), (std::vector<bool>{true, false, false}));
}

// A log line's bytes that are not UTF-8, and its control characters, are
// escaped alike in the text and in the page; its valid characters stay.
TEST(LogTail, TheTextEscapesAsThePageDoes) {
  ReportParts parts = SampleReport();
  parts.logTail =
      LogTailJson("gpu-.txt", true, "", {"bytes  \xFF\xFE \x1B[31m ok \xC3\xA9 \xC3"}, 200);
  const std::string shown = "\\xFF\\xFE \\x1B[31m ok \xC3\xA9 \\xC3";
  const std::string text = LogTailText(parts.logTail);
  EXPECT_NE(text.find(shown), std::string::npos) << text;
  EXPECT_NE(ReportHtml(BuildReportJson(parts)).find(shown), std::string::npos);
}

// Notices that could not be read back are a warning on the page's notices
// tab, with the reason, beside those that could.
TEST(ReportHtml, SaysWhichNoticesAreMissing) {
  Json report = BuildReportJson(SampleReport());
  const std::string before = ReportHtml(report);
  EXPECT_NE(before.find("<section id=\"notices\" data-warnings=\"0\""), std::string::npos);
  report["noticesMissed"] = "the library printed into a console that cannot be read back";
  const std::string page = ReportHtml(report);
  EXPECT_NE(page.find("<section id=\"notices\" data-warnings=\"1\""), std::string::npos);
  EXPECT_NE(page.find("missing: the library printed into a console that cannot be read back"),
            std::string::npos);
  EXPECT_NE(page.find("<code>force gpu verison=2!</code>"), std::string::npos);
}

TEST(ReportHtml, ShowsDelEscaped) {
  ReportParts parts = SampleReport();
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
  // and the "af" of "after" would become part of it.
  parts.logTail["lines"].push_back(
      "render  before\x7F"
      "after");
  const std::string page = ReportHtml(BuildReportJson(parts));
  EXPECT_NE(page.find("before\\x7Fafter"), std::string::npos);
  EXPECT_EQ(page.find('\x7F'), std::string::npos);
}

TEST(ReportJson, HoldsItsSectionsInOrderAndAlwaysDumps) {
  const Json json = BuildReportJson(SampleReport());
  std::vector<std::string> keys;
  // The keys are compared in the order in which the JSON yields them, so adding, dropping or
  // moving a section has to be matched in this list.
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"headline", "problems", "status", "check", "gpu",
                                            "adapters", "displays", "system", "library", "logFiles",
                                            "logTail", "notices"}));
  const Json parsed = Json::parse(DumpJson(json));  // bytes that are not UTF-8, escaped
  // This tail line mixes the invalid bytes FF FE with the valid pair C3 A9; after dumping and
  // parsing, RecoverBytes has to give back the exact original.
  EXPECT_EQ(RecoverBytes(parsed["logTail"]["lines"][2]), "bytes  \xFF\xFE ok \xC3\xA9");
  EXPECT_EQ(json["headline"]["logFileHeld"], true);
  EXPECT_EQ(json["notices"][0], "force gpu verison=2!");
}

TEST(ReportHtml, EscapesEverythingAndNeedsNothingFromElsewhere) {
  const std::string page = ReportHtml(BuildReportJson(SampleReport()));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quotes&quot;"),
            std::string::npos);
  EXPECT_NE(page.find("\\xFF\\xFE ok \xC3\xA9"), std::string::npos);
  EXPECT_EQ(page.find("\xFF"), std::string::npos);
  for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  size_t at = 0;
  for (const SectionName& name : ReportSections()) {
    EXPECT_NE(page.find(std::string("href=\"#") + name.key + "\""), std::string::npos) << name.key;
    const size_t section = page.find(std::string("<section id=\"") + name.key + "\"");
    ASSERT_NE(section, std::string::npos) << name.key;
    EXPECT_GT(section, at) << name.key << " out of order";
    at = section;
  }
  EXPECT_NE(page.find("<span class=\"tag\">unknown</span>window raw opengl version 4.6"),
            std::string::npos);
  EXPECT_NE(page.find("<section id=\"headline\" data-warnings=\"2\""), std::string::npos);
  EXPECT_NE(page.find("<section id=\"check\" data-warnings=\"1\""), std::string::npos);
  // No context for the GPU section is a note, which no tab counts.
  EXPECT_NE(page.find("<section id=\"gpu\" data-warnings=\"0\""), std::string::npos);
  EXPECT_NE(page.find("<section id=\"logFiles\" data-warnings=\"1\""), std::string::npos);
  // The held log file; the settings file's warning counts in the check.
  EXPECT_NE(page.find("<section id=\"status\" data-warnings=\"1\""), std::string::npos);
  EXPECT_NE(page.find("<section id=\"system\" data-warnings=\"0\""), std::string::npos);
}

}  // namespace
}  // namespace zn::zninfo
