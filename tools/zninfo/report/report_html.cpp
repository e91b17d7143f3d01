// report_html.cpp - the report as one page that needs nothing else: no
// network, no scripts, styles inline. Every text from the system, the
// settings file or a log goes through Html(), which escapes markup and shows
// bytes that are not UTF-8 as \xNN.

#include <stdio.h>

#include "zninfo/output/json_text.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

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

// Bytes that are not UTF-8 come out of EscapeBytes as U+F780..U+F7FF
// (EF 9E 80 to EF 9F BF), which the page shows as \xNN.
bool EscapedByteAt(const std::string& text, size_t i, unsigned char* byte) {
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xEF) return false;
  const unsigned char second = static_cast<unsigned char>(text[i + 1]);
  const unsigned char third = static_cast<unsigned char>(text[i + 2]);
  if ((second != 0x9E && second != 0x9F) || (third & 0xC0) != 0x80) return false;
  *byte = static_cast<unsigned char>(0x80 + ((second - 0x9E) << 6) + (third & 0x3F));
  return true;
}

std::string Hex(unsigned char byte) {
  char code[8];
  snprintf(code, sizeof(code), "\\x%02X", byte);
  return code;
}

std::string Html(const std::string& raw) {
  const std::string text = EscapeBytes(raw);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char byte = 0;
    if (EscapedByteAt(text, i, &byte)) {
      out += Hex(byte);
      i += 2;
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += Hex(c);
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// "makerFolder" reads as "maker folder".
std::string Words(const std::string& key) {
  std::string words;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool upper = c >= 'A' && c <= 'Z';
    const bool nextLower = i + 1 < key.size() && key[i + 1] >= 'a' && key[i + 1] <= 'z';
    const bool previousLower = i > 0 && key[i - 1] >= 'a' && key[i - 1] <= 'z';
    if (upper && i > 0 && (previousLower || nextLower)) {
      words += ' ';
      words += nextLower ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      words += c;
    }
  }
  return words;
}

// A field that is worth a marker: a warning count above zero, a refusal, a
// reason or an error that is there, a file that another process holds.
bool IsWarningField(const std::string& key, const Json& value) {
  static const char* const kNames[] = {"refusal",
                                       "error",
                                       "why",
                                       "openProblem",
                                       "accessProblem",
                                       "noticesMissed",
                                       "heldByAnotherProcess"};
  bool named = key.find("arning") != std::string::npos;
  for (const char* name : kNames) named = named || key == name;
  if (!named || value.is_null()) return false;
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get<std::string>().empty();
  if (value.is_array()) return !value.empty();
  return value.is_boolean() && value.get<bool>();
}

std::string Scalar(const Json& value) {
  if (value.is_null()) return "<span class=\"null\">none</span>";
  if (value.is_string()) return Html(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  return Html(value.dump());
}

std::string Generic(const Json& value, size_t* warnings);

std::string KeyValueTable(const Json& object, size_t* warnings) {
  std::string html = "<table class=\"kv\">";
  for (const auto& [key, value] : object.items()) {
    const bool warn = IsWarningField(key, value);
    if (warn) ++*warnings;
    html += std::string(warn ? "<tr class=\"warn\">" : "<tr>") + "<th>" + Html(Words(key)) +
            "</th><td>" + (warn ? "<span class=\"badge\">warning</span>" : "") +
            Generic(value, warnings) + "</td></tr>";
  }
  return html + "</table>";
}

std::string Generic(const Json& value, size_t* warnings) {
  if (value.is_object()) return value.empty() ? Scalar(nullptr) : KeyValueTable(value, warnings);
  if (value.is_array()) {
    if (value.empty()) return "<span class=\"null\">none</span>";
    std::string html = "<ul>";
    for (const Json& item : value) html += "<li>" + Generic(item, warnings) + "</li>";
    return html + "</ul>";
  }
  return Scalar(value);
}

std::string WarningDivs(const Json& list, size_t* warnings) {
  std::string html;
  if (!list.is_array()) return html;
  for (const Json& warning : list) {
    ++*warnings;
    const std::string message = warning.is_object()   ? StringMember(warning, "message")
                                : warning.is_string() ? warning.get<std::string>()
                                                      : "";
    html += "<div class=\"warn\"><span class=\"badge\">warning</span>" + Html(message) + "</div>";
  }
  return html;
}

// One row of a summary table, marked when it needs attention.
std::string SummaryRow(const std::string& label, const std::string& valueHtml, bool warn,
                       size_t* warnings) {
  if (warn) ++*warnings;
  return std::string(warn ? "<tr class=\"warn\">" : "<tr>") + "<th>" + Html(label) + "</th><td>" +
         (warn ? "<span class=\"badge\">warning</span>" : "") + valueHtml + "</td></tr>";
}

// Every field, folded away under the summary.
std::string AllFields(const Json& section) {
  size_t ignored = 0;
  return "<details><summary>Every field</summary>" + Generic(section, &ignored) + "</details>";
}

const Json& Member(const Json& object, const char* key) {
  static const Json kNothing = Json::object();
  if (!object.is_object()) return kNothing;
  const auto found = object.find(key);
  return found != object.end() ? *found : kNothing;
}

std::string OnOff(const Json& object, const char* key) {
  return object.value(key, false) ? "on" : "off";
}

// What the system cannot say: neither a warning nor all clear.
std::string UnknownBadge() { return "<span class=\"badge unknown\">unknown</span>"; }

// The status in the rows a support person looks at first.
std::string StatusHtml(const Json& status, size_t* warnings) {
  if (!status.is_object() || status.contains("error") || !status.contains("config"))
    return Generic(status, warnings);
  const Json& maker = Member(status, "makerFolder");
  const Json& settings = Member(status, "settingsFile");
  const Json& config = Member(status, "config");
  const Json& log = Member(status, "log");
  const Json& folder = Member(log, "folder");
  const Json& index = Member(log, "index");
  const Json& file = Member(log, "file");

  std::string rows;
  rows += SummaryRow("library", "<code>" + Html(StringMember(status, "library")) + "</code>", false,
                     warnings);
  const bool makerExists = maker.value("exists", false);
  rows += SummaryRow("maker folder",
                     "<code>" + Html(StringMember(maker, "path")) + "</code>" +
                         (makerExists ? ""
                                      : " &mdash; missing: no settings are read, no log is "
                                        "written"),
                     !makerExists, warnings);
  const std::string state = StringMember(settings, "state");
  const size_t settingsWarnings = settings.value("warningCount", size_t{0});
  std::string settingsText = state == "read"
                                 ? "read, " + std::to_string(settings.value("size", uint64_t{0})) +
                                       " bytes, " + std::to_string(settingsWarnings) +
                                       (settingsWarnings == 1 ? " warning" : " warnings")
                             : state == "absent" ? "not found: every setting is off"
                                                 : "not read: " + StringMember(settings, "why");
  rows += SummaryRow(
      "settings file",
      "<code>" + Html(StringMember(settings, "path")) + "</code><br>" + Html(settingsText),
      state != "read" || settingsWarnings != 0, warnings);
  const int version = config.value("gpuVersion", 0);
  rows += SummaryRow("configuration",
                     Html(StringMember(config, "traceLevelName")) + " &middot; console " +
                         OnOff(config, "console") + " &middot; fps " + OnOff(config, "fps") +
                         " &middot; GPU version " +
                         (version == 0 ? std::string("not forced") : std::to_string(version)) +
                         " &middot; fence sync " +
                         (config.value("disableFenceSync", false) ? "disabled" : "not disabled"),
                     false, warnings);
  const bool notAFolder = !folder.value("isFolder", true);
  rows += SummaryRow("log folder",
                     "<code>" + Html(StringMember(folder, "path")) + "</code>" +
                         (notAFolder ? " &mdash; a file, not a folder: no log file can be made"
                          : folder.value("exists", false) ? ""
                          : log.value("writable", Json::object()).value("ok", true)
                              ? " &mdash; made by the first log line"
                              : " &mdash; missing, and it cannot be made"),
                     notAFolder, warnings);
  const bool indexSet = index.value("set", false);
  const std::string refusal = StringMember(index, "refusal");
  rows += SummaryRow("zn_index",
                     !indexSet ? std::string("not set")
                     : index["value"].is_null()
                         ? "set &mdash; refused: " + Html(refusal)
                         : "&quot;" + Html(StringMember(index, "value")) + "&quot;" +
                               (refusal.empty() ? "" : " &mdash; refused: it " + Html(refusal)),
                     !refusal.empty(), warnings);
  // null: the system cannot say (Wine).
  const Json heldJson = file.value("heldByAnotherProcess", Json(false));
  const bool held = heldJson.is_boolean() && heldJson.get<bool>();
  const std::string problem = StringMember(file, "openProblem");
  std::string fileText = !file.value("exists", false)
                             ? std::string("no file yet")
                             : std::to_string(file.value("size", uint64_t{0})) + " bytes" +
                                   (log.value("emptiedAtNextStart", false)
                                        ? ", emptied at the next start (above 1 MiB)"
                                        : "");
  if (held) fileText += " &mdash; held by another process: this process logs nothing";
  if (heldJson.is_null())
    fileText += " &mdash; " + UnknownBadge() + "holder unknown (" +
                Html(StringMember(file, "heldUnknown")) + ")";
  if (!problem.empty()) fileText += " &mdash; cannot be opened: " + Html(problem);
  rows +=
      SummaryRow("log file", "<code>" + Html(StringMember(file, "path")) + "</code><br>" + fileText,
                 held || !problem.empty(), warnings);
  return "<table class=\"kv\">" + rows + "</table>" + AllFields(status);
}

// The GPU as the library sees it, or why there is none.
std::string GpuHtml(const Json& gpu, size_t* warnings) {
  if (!gpu.is_object() || !gpu.contains("vendor")) return Generic(gpu, warnings);
  const Json& version = Member(gpu, "openGLVersion");
  std::string rows;
  rows += SummaryRow("driver texts from", Html(StringMember(gpu, "source")), false, warnings);
  rows += SummaryRow("vendor", Html(StringMember(gpu, "vendor")), false, warnings);
  rows += SummaryRow("renderer", Html(StringMember(gpu, "renderer")), false, warnings);
  rows += SummaryRow("version", Html(StringMember(gpu, "version")), false, warnings);
  rows += SummaryRow("adapter class", Html(StringMember(gpu, "cardType")), false, warnings);
  rows += SummaryRow(
      "OpenGL version",
      std::to_string(version.value("major", 0)) + "." + std::to_string(version.value("minor", 0)),
      false, warnings);
  return "<table class=\"kv\">" + rows + "</table>" + GpuContextHtml(gpu);
}

std::string CheckHtml(const Json& check, size_t* warnings) {
  if (!check.is_object() || !check.contains("lines")) return Generic(check, warnings);
  std::string html = "<p>File <code>" + Html(StringMember(check, "file")) + "</code></p>";
  html += WarningDivs(check.value("warnings", Json::array()), warnings);
  html +=
      "<table class=\"lines\"><thead><tr><th>#</th><th>Line</th><th>What the library does with "
      "it</th></tr>"
      "</thead><tbody>";
  for (const Json& line : check["lines"]) {
    const Json lineWarnings = line.value("warnings", Json::array());
    html += std::string(lineWarnings.empty() ? "<tr>" : "<tr class=\"warn\">") +
            "<td class=\"num\">" + Scalar(line.value("line", Json())) + "</td><td class=\"line\">" +
            Html(StringMember(line, "text")) + "</td><td>" + Html(StringMember(line, "effect")) +
            WarningDivs(lineWarnings, warnings) + "</td></tr>";
  }
  html += "</tbody></table>";
  if (check.contains("nextLoad")) {
    html += "<div class=\"outcome\">" + Html(StringMember(check, "nextLoad")) + "</div>";
  } else if (check.contains("outcome")) {
    size_t none = 0;
    html += "<div class=\"outcome\"><strong>At the next load</strong>" +
            Generic(check["outcome"], &none) + "</div>";
  }
  return html;
}

std::string LogFilesHtml(const Json& logFiles, size_t* warnings) {
  std::string html = "<p>Folder <code>" + Html(StringMember(logFiles, "folder")) + "</code></p>";
  if (!logFiles.value("listed", false)) {
    ++*warnings;
    return html + "<div class=\"warn\"><span class=\"badge\">warning</span>not listed: " +
           Html(StringMember(logFiles, "listProblem")) + "</div>";
  }
  const Json files = logFiles.value("files", Json::array());
  if (files.empty()) return html + "<p class=\"empty\">no log files</p>";
  html +=
      "<table><thead><tr><th>File</th><th>Size</th><th>Last written</th><th>Held</th>"
      "<th>At the next start</th></tr></thead><tbody>";
  for (const Json& f : files) {
    const std::string access = StringMember(f, "access");
    const bool warn = access == "held" || access == "cannot-open";
    if (warn) ++*warnings;
    const std::string held =
        access == "free"   ? "free"
        : access == "held" ? "<span class=\"badge\">warning</span>held by a process"
        : access == "unknown"
            ? UnknownBadge() + "holder unknown (" + Html(StringMember(f, "accessProblem")) + ")"
            : "<span class=\"badge\">warning</span>cannot be opened: " +
                  Html(StringMember(f, "accessProblem"));
    html +=
        std::string(warn ? "<tr class=\"warn\">" : "<tr>") + "<td class=\"line\">" +
        Html(StringMember(f, "name")) + (f.value("current", false) ? " <em>(current)</em>" : "") +
        (f.value("zninfosOwn", false) ? " <em>(zninfo&#39;s own, not the application&#39;s)</em>"
                                      : "") +
        "</td><td class=\"num\">" + Html(SizeText(f.value("size", uint64_t{0}))) + "</td><td>" +
        Scalar(f.value("lastWrite", Json())) + "</td><td>" + held + "</td><td>" +
        (f.value("emptiedAtNextStart", false) ? "emptied (above 1 MiB)" : "kept") + "</td></tr>";
  }
  return html + "</tbody></table>";
}

std::string LogTailHtml(const Json& tail, size_t* warnings) {
  std::string html = "<p>File <code>" + Html(StringMember(tail, "file")) + "</code></p>";
  if (!StringMember(tail, "readProblem").empty()) {
    ++*warnings;
    return html + "<div class=\"warn\"><span class=\"badge\">warning</span>cannot be read: " +
           Html(StringMember(tail, "readProblem")) + "</div>";
  }
  const Json lines = tail.value("lines", Json::array());
  if (!tail.value("exists", false)) return html + "<p class=\"empty\">no log file yet</p>";
  if (lines.empty()) return html + "<p class=\"empty\">the log file is empty</p>";
  html += "<div class=\"log\">";
  size_t number = 0;
  for (const Json& item : lines) {
    const std::string line = item.is_string() ? item.get<std::string>() : std::string();
    std::string tag, message;
    html += "<div><span class=\"no\">" + std::to_string(++number) + "</span>";
    if (SplitLogLine(line, &tag, &message))
      html += "<span class=\"tag\">" + Html(tag) + "</span>" + Html(message);
    else
      html += Html(line);
    html += "</div>";
  }
  return html + "</div>";
}

std::string NoticesHtml(const Json& notices) {
  if (!notices.is_array() || notices.empty()) return "<p class=\"empty\">none</p>";
  std::string html = "<ul>";
  for (const Json& notice : notices)
    html += "<li><code>" + Html(notice.is_string() ? notice.get<std::string>() : notice.dump()) +
            "</code></li>";
  return html + "</ul>";
}

}  // namespace

std::string HtmlText(const std::string& text) { return Html(text); }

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
      body = NoticesHtml(json[key]);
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
      body = Generic(json[key], &warnings);
    }
    bodies.push_back(std::move(body));
    counts.push_back(warnings);
  }

  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>znutils support report</title><style>";
  page += kStyle;
  page += MachineStyle();
  page += "</style></head><body><main>\n<h1>znutils support report</h1><p class=\"sub\">" +
          Html(StringMember(json["headline"], "generated")) + " &middot; " +
          Html(StringMember(json["system"], "summary")) + "</p>\n<nav>";
  for (size_t i = 0; i < ReportSections().size(); ++i) {
    const SectionName& name = ReportSections()[i];
    page +=
        std::string("<a href=\"#") + name.key + "\"" +
        (counts[i] != 0 ? " class=\"has-warn\"" : "") + ">" + name.title +
        (counts[i] != 0 ? "<span class=\"count\">" + std::to_string(counts[i]) + "</span>" : "") +
        "</a>";
  }
  if (!text.empty()) page += "<a href=\"#text\">Text</a>";
  page += "</nav>\n";
  for (size_t i = 0; i < ReportSections().size(); ++i) {
    const SectionName& name = ReportSections()[i];
    page += std::string("<section id=\"") + name.key + "\" data-warnings=\"" +
            std::to_string(counts[i]) + "\"><h2>" + name.title + "</h2>" + bodies[i] +
            "</section>\n";
  }
  if (!text.empty()) page += CopyableTextHtml(text);
  return page + "</main></body></html>\n";
}

}  // namespace zn::zninfo
