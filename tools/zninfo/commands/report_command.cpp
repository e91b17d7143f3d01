// report_command.cpp - "zninfo report": one report to attach to a support
// case, as text, JSON or a page, with --redact without the names that tell
// who sent it.

#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>

#include "zninfo/commands/command.h"
#include "zninfo/commands/support_commands.h"
#include "zninfo/host/library.h"
#include "zninfo/host/library_paths.h"
#include "zninfo/machine/system_info.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/redact.h"
#include "zninfo/report/report.h"
#include "zninfo/settings/settings_store.h"

namespace zn::zninfo {
namespace {

constexpr size_t kReportTailLines = 200;

std::string Now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return UtcText(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// A section that its builder could not make says why instead.
std::string SectionText(const Json& section, std::string (*render)(const Json&)) {
  if (section.is_object() && section.contains("error"))
    return "  not available: " + StringMember(section, "error") + "\n";
  return render(section);
}

// The report as text: the headline, then each section in its own words.
std::string ReportText(const Json& r) {
  const Json& headline = r["headline"];
  std::string t = "znutils support report, " + StringMember(headline, "generated") + "\n\n";
  for (const Json& line : headline["lines"])
    t += (line.value("warning", false) ? "  ! " : "    ") + StringMember(line, "text") + "\n";
  const std::pair<const char*, std::string (*)(const Json&)> sections[] = {
      {"problems", ProblemsText}, {"status", StatusText},       {"check", CheckText},
      {"gpu", GpuText},           {"adapters", AdaptersText},   {"displays", DisplaysText},
      {"system", SystemText},     {"library", LibraryFileText}, {"logFiles", LogFilesText},
      {"logTail", LogTailText}};
  for (const auto& [key, render] : sections) {
    for (const SectionName& name : ReportSections())
      if (std::string(name.key) == key) t += "\n== " + std::string(name.title) + " ==\n\n";
    if (r.contains(key)) t += SectionText(r[key], render);
  }
  t += "\n== " + std::string(ReportSections().back().title) + " ==\n\n";
  if (r["notices"].empty() && !r.contains("noticesMissed")) t += "  none\n";
  for (const Json& notice : r["notices"]) t += "  " + Visible(notice.get<std::string>()) + "\n";
  if (r.contains("noticesMissed")) t += "  missing: " + StringMember(r, "noticesMissed") + "\n";
  return t;
}

}  // namespace

void AddReportCommand(CommandList* commands) {
  auto html = std::make_shared<std::string>();
  auto redact = std::make_shared<bool>(false);
  commands->push_back(
      {"report",
       "one report to attach to a support case: headline, problems found, status, settings "
       "check, GPU, adapters, displays, system, library file, log files, the end of the log",
       [html, redact](CLI::App& command) {
         command
             .add_option("--html", *html,
                         "also write the report as one self-contained page to FILE")
             ->type_name("FILE");
         command.add_flag("--redact", *redact,
                          "replace the user's name, the machine's name and the profile folder "
                          "by placeholders, for a public ticket");
       },
       [html, redact](Library* library) {
         return BuildSupportReport(*library, LibraryPaths(), *html, *redact);
       },
       [](const Json& report) {
         return ReportText(report) + (report.contains("page")
                                          ? "\nThe page: " + StringMember(report, "page") + "\n"
                                          : std::string());
       },
       true, nullptr, true});
}

Report BuildSupportReport(Library& library, const SupportPaths& paths, const std::string& htmlFile,
                          bool redact) {
  ReportParts parts;
  parts.generated = Now();
  // Everything about the application's log files is read before the library
  // is asked anything that could log (the GPU section hands it driver texts),
  // although the library in zninfo logs to a file of zninfo's own.
  parts.status = BuildStatusReport(library).json;
  parts.check = BuildCheckReport("").json;
  if (parts.check.contains("outcome"))
    parts.check["nextLoad"] = "At the next load: " + OutcomeText(parts.check["outcome"]);
  bool failed = false;
  parts.logFiles = LogFilesOf(paths, &failed);
  parts.logTail = TailOf(parts.status["log"]["file"].value("path", ""), kReportTailLines);
  parts.system = SystemJson(GatherSystemFacts());
  MoveMachineFacts(&parts.status, &parts);  // into parts.system, among others
  parts.gpu = BuildGpuReport(library, {}).json;
  for (std::string& notice : library.TakeNotices()) parts.notices.push_back(std::move(notice));

  Report report;
  report.json = BuildReportJson(parts);
  // Notices that could not be read back are said in every form of the
  // report, the page too, which is written before main.cpp adds the member.
  const std::string missed = library.NoticeProblem();
  if (!missed.empty()) report.json["noticesMissed"] = missed;
  if (!htmlFile.empty()) report.json["page"] = htmlFile;
  if (redact) {
    const Identity who = SystemMachineQuery().Who();
    RedactReport(who, &report.json);
    report.redaction = std::make_shared<const Redaction>(RedactionFor(who));
  }
  if (!htmlFile.empty()) {
    // The page is zninfo's own new file wherever it goes, written to the
    // name given and never through a link that someone else put there.
    const std::string page = ReportHtml(report.json, ReportText(report.json));
    const StoreResult stored =
        StoreFile(htmlFile, report.redaction ? RedactHtml(page, *report.redaction) : page, true,
                  Links::kRefuse);
    if (!stored.ok) {
      report.json["error"] = "cannot write the page " + htmlFile + ": " + stored.why;
      report.exitStatus = kExitFailed;
    }
  }
  return report;
}

}  // namespace zn::zninfo
