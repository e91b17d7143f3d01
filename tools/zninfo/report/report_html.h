// report_html.h - the parts that the report page's files share: the
// escaping of every text, any JSON value as the page shows it, the rows and
// badges the sections are made of, and the sections of the library's own.
// Used by report_html.cpp, report_html_fields.cpp and
// report_html_sections.cpp only; the page itself is report.h's ReportHtml.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_REPORT_HTML_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_REPORT_HTML_H

#include <stddef.h>

#include <string>

#include "zninfo/output/output.h"

namespace zn::zninfo {

// --- Texts and fields (report_html_fields.cpp) -------------------------------

// `raw` for the page: markup escaped, control characters and bytes that are
// not UTF-8 as \xNN.
std::string Html(const std::string& raw);
// A value that is neither an object nor a list; null as "none".
std::string Scalar(const Json& value);
// Any value: an object as a table of its fields, each worth a marker marked
// and counted in `warnings`, a list as a list.
std::string Generic(const Json& value, size_t* warnings);
// Each warning of `list` (a message or {"message"}) marked and counted.
std::string WarningDivs(const Json& list, size_t* warnings);
std::string SummaryRow(const std::string& label, const std::string& valueHtml, bool warn,
                       size_t* warnings);
std::string AllFields(const Json& section);
// The member `key` of `object`; an empty object when there is none.
const Json& Member(const Json& object, const char* key);
// "on" or "off", as the flag `key` of `object` is.
std::string OnOff(const Json& object, const char* key);
std::string UnknownBadge();

// --- The library's own sections (report_html_sections.cpp) -----------------
// Each falls back to Generic for a section it does not know the shape of;
// `warnings` counts what it marks.

std::string StatusHtml(const Json& status, size_t* warnings);
std::string GpuHtml(const Json& gpu, size_t* warnings);
std::string CheckHtml(const Json& check, size_t* warnings);
std::string LogFilesHtml(const Json& logFiles, size_t* warnings);
std::string LogTailHtml(const Json& tail, size_t* warnings);
// `missed`: why some of them could not be read back (a warning), or empty.
std::string NoticesHtml(const Json& notices, const std::string& missed, size_t* warnings);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_REPORT_HTML_H
