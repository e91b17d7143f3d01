// report.h - one report to attach to a support case.
//
// What a support person would otherwise collect from several commands and
// a folder: a headline that says at once whether logging is on and where to,
// whether the settings file was read and how many mistakes it holds, and
// whether another process holds the log file; then the status, the settings
// check, the GPU, the system, the log files, the end of the current log and
// what the library printed. One JSON object, rendered as text or as a page
// that needs nothing else.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_REPORT_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_REPORT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "zninfo/logs/log_folder.h"
#include "zninfo/machine/system_info.h"
#include "zninfo/output/output.h"

namespace zn::zninfo {

// The report's members in their order, with the titles its renderings use:
// "headline", "problems", "status", "check", "gpu", "adapters", "displays",
// "system", "library", "logFiles", "logTail", "notices".
struct SectionName {
  const char* key;
  const char* title;
};
const std::vector<SectionName>& ReportSections();

// The sections as their builders give them.
struct ReportParts {
  std::string generated;  // when the report was made: "2026-12-22 18:43:14 UTC"
  Json status;            // BuildStatusReport's
  Json check;             // BuildCheckReport's
  Json gpu;               // BuildGpuReport's
  Json system;            // SystemJson's
  Json logFiles;          // LogFilesJson's
  Json logTail;           // LogTailJson's
  Json notices = Json::array();
  // The machine's facts (machine_report.h), taken out of the status.
  Json adapters, displays, library;
};

Json BuildReportJson(const ReportParts& parts);
// `text`, when given, is the whole report as text, folded on the page for copying.
std::string ReportHtml(const Json& report, const std::string& text = "");  // report_html.cpp
// The text is report_command.cpp's ReportText: it renders the status, the
// check and the GPU with their own commands' text.

// The headline, worked out from the status: its lines, each marked when it
// needs attention, and the facts behind them.
Json HeadlineJson(const Json& status, const std::string& generated);

// --- Sections of their own, shared with "zninfo log" ------------------------

Json SystemJson(const SystemFacts& facts);
std::string SystemText(const Json& system);

// The log files of `folder`. `listed` false when it could not be listed
// (`why`); `currentName` is the current instance's file name.
Json LogFilesJson(const std::string& folder, bool listed, const std::string& why,
                  const std::vector<LogFileInfo>& files, const std::string& currentName);
std::string LogFilesText(const Json& logFiles);

// The last lines of a log file; `exists` false when there is none yet, `why`
// when it cannot be read. `asked` 0: the whole file ("linesAsked" null).
Json LogTailJson(const std::string& path, bool exists, const std::string& why,
                 const std::vector<std::string>& lines, size_t asked);
std::string LogTailText(const Json& logTail);

// `text` for the page: markup escaped, bytes that are not UTF-8 as \xNN.
std::string HtmlText(const std::string& text);  // report_html.cpp

// The text member `key` of `object`; empty when there is none.
std::string StringMember(const Json& object, const char* key);

// "512 bytes", "1.4 KiB", "2.0 MiB".
std::string SizeText(uint64_t bytes);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_REPORT_H
