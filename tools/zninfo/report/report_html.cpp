// report_html.cpp - the report as one page that needs nothing else: no
// network, no scripts, styles inline. Every text from the system, the
// settings file or a log goes through Html(), which escapes markup and shows
// bytes that are not UTF-8 as \xNN. Here its frame and style; its fields
// in report_html_fields.cpp, its sections in report_html_sections.cpp.

#include "zninfo/report/report_html.h"

#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// The class names here are shared by hand with the markup built below and in the section builders:
// a name changed on one side only loses its look without any error. The rule for an unknown badge
// stands before the plain badge rule and still wins, because a selector with two classes outranks
// one with a single class whatever their order.
const char kStyle[] = R"css(
body{font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#1f2328;background:#f6f8fa;margin:0}
main{max-width:1100px;margin:0 auto;padding:24px 28px 48px}
h1{font-size:22px;margin:0 0 2px}
.sub{color:#59636e;margin:0 0 18px}
h2{font-size:17px;margin:0 0 12px;padding-bottom:6px;border-bottom:1px solid #d1d9e0}
section{background:#fff;border:1px solid #d1d9e0;border-radius:8px;padding:16px 20px;margin:0 0 18px}
nav{display:flex;flex-wrap:wrap;gap:6px;margin:0 0 18px}
nav a{padding:4px 10px;border:1px solid #d1d9e0;border-radius:14px;background:#fff;color:#0550ae;text-decoration:none;font-size:13px}
nav a.has-warn{border-color:#d4a72c;background:#fff8c5}
.count{display:inline-block;margin-left:5px;padding:0 6px;border-radius:8px;background:#bf8700;color:#fff;font-size:11px}
ul.headline{list-style:none;margin:0;padding:0}
ul.headline li{padding:7px 10px;margin:0 0 6px;border-radius:6px;background:#dafbe1;border-left:4px solid #1a7f37}
ul.headline li.warn{background:#fff8c5;border-left-color:#bf8700}
ul.headline li.unknown{background:#f6f8fa;border-left-color:#8c959f}
.badge.unknown{background:#6e7781}
.badge{display:inline-block;margin-right:8px;padding:0 6px;border-radius:4px;background:#bf8700;color:#fff;font-size:11px;font-weight:600;text-transform:uppercase;letter-spacing:.03em;vertical-align:1px}
.ok{display:inline-block;margin-right:8px;padding:0 6px;border-radius:4px;background:#1a7f37;color:#fff;font-size:11px;font-weight:600;text-transform:uppercase;vertical-align:1px}
table{border-collapse:collapse;width:100%;font-size:14px}
th,td{text-align:left;vertical-align:top;padding:4px 8px;border-bottom:1px solid #eef1f4}
table.kv th{width:210px;color:#59636e;font-weight:500}
table.kv table.kv{margin:2px 0}
table.kv table.kv th{width:170px}
thead th{color:#59636e;font-weight:600;border-bottom:1px solid #d1d9e0}
td.num{text-align:right;white-space:nowrap;width:3em}
table.lines td.line{width:42%}
tr.warn td{background:#fff8c5}
div.warn{margin:3px 0 0;padding:3px 8px;border-radius:4px;background:#fff8c5;color:#6c4a00}
code,.mono,td.line{font-family:ui-monospace,SFMono-Regular,Consolas,"Liberation Mono",monospace;font-size:13px}
.null{color:#8c959f}
.outcome{margin:10px 0 0;padding:8px 10px;background:#ddf4ff;border-radius:6px}
.log{max-height:30em;overflow:auto;background:#0d1117;color:#e6edf3;border-radius:6px;padding:8px 0;font-family:ui-monospace,SFMono-Regular,Consolas,"Liberation Mono",monospace;font-size:12.5px;line-height:1.5}
.log div{white-space:pre;padding:0 12px}
.log div:hover{background:#161b22}
.log .no{display:inline-block;width:3.5em;color:#6e7681;text-align:right;margin-right:12px;user-select:none}
.log .tag{display:inline-block;min-width:7em;margin-right:10px;padding:0 6px;border-radius:4px;background:#1f6feb33;color:#79c0ff}
.empty{color:#59636e;font-style:italic}
details{margin:10px 0 0}
summary{cursor:pointer;color:#0550ae;font-size:13px}
)css";

}  // namespace

// Gives code that includes only report.h the same escaping as the page's own files, so a fragment
// made elsewhere shows odd bytes in the same way.
std::string HtmlText(const std::string& text) { return Html(text); }

// Works in two passes. The first renders each section and settles its count; the second writes the
// page, whose navigation stands above the sections and so needs the counts beforehand. Reading a
// const Json adds no missing member, so `json` must already hold one for each key of
// ReportSections(), and the headline must hold "lines".
std::string ReportHtml(const Json& json, const std::string& text) {
  std::vector<std::string> bodies;
  std::vector<size_t> counts;
  for (const SectionName& name : ReportSections()) {
    size_t warnings = 0;
    const std::string key = name.key;
    std::string body;
    if (key == "headline") {
      body = "<ul class=\"headline\">";
      for (const Json& line : json["headline"]["lines"]) {
        const bool warning = line.value("warning", false);
        warnings += warning ? 1 : 0;
        // A warning wins over "unknown" when a line carries both flags, and only a warning is
        // counted. A line with neither flag shows as ok.
        body +=
            std::string(warning ? "<li class=\"warn\"><span class=\"badge\">warning</span>"
                        : line.value("unknown", false) ? "<li class=\"unknown\">" + UnknownBadge()
                                                       : "<li><span class=\"ok\">ok</span>") +
            Html(StringMember(line, "text")) + "</li>";
      }
      body += "</ul>";
    } else if (key == "status") {
      body = StatusHtml(json[key], &warnings);
    } else if (key == "gpu") {
      body = GpuHtml(json[key], &warnings);
    } else if (key == "check") {
      body = CheckHtml(json[key], &warnings);
    } else if (key == "logFiles") {
      body = LogFilesHtml(json[key], &warnings);
    } else if (key == "logTail") {
      body = LogTailHtml(json[key], &warnings);
    } else if (key == "notices") {
      // "noticesMissed" is a member of the report itself, not of the notices list, so it is read
      // here and handed over. Without it the text is empty and the section shows just the list.
      body = NoticesHtml(json[key], StringMember(json, "noticesMissed"), &warnings);
    } else if (key == "problems") {
      body = ProblemsHtml(json[key], &warnings);
    } else if (key == "adapters") {
      body = AdaptersHtml(json[key], &warnings);
    } else if (key == "displays") {
      body = DisplaysHtml(json[key], &warnings);
    } else if (key == "system") {
      body = DetailsHtml(json[key], &warnings);
    } else if (key == "library") {
      body = LibraryFileHtml(json[key], &warnings);
    } else {
      // A key added to ReportSections() without a branch above still gets a section: its value is
      // shown as a plain table, list or text.
      body = Generic(json[key], &warnings);
    }
    // Each problem of the list counts in the section it belongs to (a note
    // nowhere). What the status, the settings check and the GPU section show
    // as a warning is one of those problems itself (the GPU's missing
    // context is a note); the other sections' own warnings (a log file held,
    // a fact not known) are counted beside them.
    if (key == "status" || key == "check" || key == "gpu") warnings = 0;
    // Example: the status builder marks two rows, and the list holds one problem and one note for
    // "status". The count was set to 0 above and ends at 1. For "logFiles", one held file and one
    // listed problem give 2. A report without "problems" adds nothing.
    for (const Json& problem : json.value("problems", Json::array()))
      if (StringMember(problem, "section") == key && StringMember(problem, "severity") != "note")
        ++warnings;
    // Both lists get one entry per section, even for an empty body or a count of 0, because the
    // loops below find them by the section's index in ReportSections().
    bodies.push_back(std::move(body));
    counts.push_back(warnings);
  }

  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>znutils support report</title><style>";
  // The machine sections' rules come second, so where a selector of equal weight appears in both
  // sheets, theirs applies.
  page += kStyle;
  page += MachineStyle();
  // The separator is an entity and stays outside Html(), which would turn its ampersand into
  // visible text. Only the two values are escaped.
  page += "</style></head><body><main>\n<h1>znutils support report</h1><p class=\"sub\">" +
          Html(StringMember(json["headline"], "generated")) + " &middot; " +
          Html(StringMember(json["system"], "summary")) + "</p>\n<nav>";
  for (size_t i = 0; i < ReportSections().size(); ++i) {
    const SectionName& name = ReportSections()[i];
    // Key and title go in without escaping, so the entries of ReportSections() must stay plain
    // text that is valid in an attribute. The key is also the id of the section written below; the
    // link works only while both use the same string. A count of 0 leaves out both the highlight
    // and the number.
    page +=
        std::string("<a href=\"#") + name.key + "\"" +
        (counts[i] != 0 ? " class=\"has-warn\"" : "") + ">" + name.title +
        (counts[i] != 0 ? "<span class=\"count\">" + std::to_string(counts[i]) + "</span>" : "") +
        "</a>";
  }
  // Tested the same way as the copyable block at the end of the page, so that the link appears
  // only together with it.
  if (!text.empty()) page += "<a href=\"#text\">Text</a>";
  page += "</nav>\n";
  for (size_t i = 0; i < ReportSections().size(); ++i) {
    const SectionName& name = ReportSections()[i];
    // Unlike the navigation, the attribute carries the count even when it is 0, so each section
    // states its number.
    page += std::string("<section id=\"") + name.key + "\" data-warnings=\"" +
            std::to_string(counts[i]) + "\"><h2>" + name.title + "</h2>" + bodies[i] +
            "</section>\n";
  }
  if (!text.empty()) page += CopyableTextHtml(text);
  return page + "</main></body></html>\n";
}

}  // namespace zn::zninfo
