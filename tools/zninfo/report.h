// report.h - one report to attach to a support case.
//
// What a support person would otherwise collect from several commands and
// a folder: a headline that says at once whether logging is on and where to,
// whether the settings file was read and how many mistakes it holds, and
// whether another process holds the log file; then the status, the settings
// check, the GPU, the system, the log files, the end of the current log and
// the library's start-up notices. The same report as text, as JSON and as a
// self-contained HTML page.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_H

#include <stddef.h>
#include <stdint.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zninfo/log_files.h"
#include "zninfo/system_info.h"

namespace zn::zninfo {

// Keys keep the order in which they were put in, so that the report reads
// from the headline down.
using ReportJson = nlohmann::ordered_json;

// One section, as data and as text a person reads.
struct Section {
  ReportJson json;
  std::string text;
};

struct HeadlineFacts {
  std::string generated;  // when the report was made, UTC
  int32_t traceLevel = 0;
  bool console = false;
  std::string logFile;  // the current instance's
  bool logFileExists = false;
  Holder logFileHolder = Holder::kNone;
  std::string logFileHeldWhy;
  std::string indexRefusal;  // why zn_index is not used; empty when it is (or unset)
  std::string settingsFile;
  std::string settingsState;  // "read", "absent", or "not read: <reason>"
  size_t settingsWarnings = 0;
};

struct ReportParts {
  HeadlineFacts headline;
  Section status, check, gpu, system, logFiles, logTail;
  std::vector<std::string> notices;  // what the library printed while it loaded
};

// The sections' ids and titles, in the report's order: "headline",
// "status", "check", "gpu", "system", "logFiles", "logTail", "notices".
struct SectionName {
  const char* key;
  const char* title;
};
const std::vector<SectionName>& ReportSections();

// The headline's lines, each marked when it needs attention.
struct HeadlineLine {
  std::string text;
  bool warning = false;
};
std::vector<HeadlineLine> HeadlineLines(const HeadlineFacts& facts);

ReportJson BuildReportJson(const ReportParts& parts);
std::string BuildReportText(const ReportParts& parts);
std::string BuildReportHtml(const ReportParts& parts);  // report_html.cpp

// --- Sections that zninfo's log and report commands share ------------------

Section SystemSection(const SystemFacts& facts);

// The log files of `folder`; `listed` false when it could not be listed
// (`why`). `currentName` is the current instance's file name.
Section LogFilesSection(const std::string& folder, bool listed, const std::string& why,
                        const std::vector<LogFileInfo>& files, const std::string& currentName);

// The last lines of the current instance's log. `exists` false when there is
// no file yet; `why` when it cannot be read.
Section LogTailSection(const std::string& path, bool exists, const std::string& why,
                       const std::vector<std::string>& lines, size_t asked);

// Length of the UTF-8 sequence that starts at `i`; 0 when the bytes there
// are not one (overlong forms and surrogates are not).
size_t Utf8SequenceLength(const std::string& text, size_t i);

// `text` as a JSON string can hold it: valid UTF-8 stays, any other byte
// becomes the four characters \xNN.
std::string JsonSafeText(const std::string& text);

// "1.4 KiB", "2.0 MiB"; bytes below 1 KiB as "512 bytes".
std::string SizeText(uint64_t bytes);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_H
