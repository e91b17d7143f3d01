// report_html.cpp - the report as one page that needs nothing else: no
// network, no scripts, styles inline. Every text from the system, the
// settings file or a log goes through Html(), which escapes markup and shows
// bytes that are not UTF-8 as \xNN.

#include <stdio.h>

#include "zninfo/report.h"

namespace zn::zninfo {
namespace {

// Turns the report's parts into one HTML string. BuildReportHtml makes the JSON form, then a body
// and a warning count for each section, and only then the page around them, since the navigation
// at the top shows the counts. Sections with a builder of their own use it; the rest go through
// Generic, which works down nested values together with KeyValueTable. The warning counter is
// passed down by pointer and added to wherever something is marked. The builders join strings into
// markup, so each text that comes from the report has to pass through Html() first.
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
.badge{display:inline-block;margin-right:8px;padding:0 6px;border-radius:4px;background:#bf8700;color:#fff;font-size:11px;font-weight:600;text-transform:uppercase;letter-spacing:.03em;vertical-align:1px}
.ok{display:inline-block;margin-right:8px;padding:0 6px;border-radius:4px;background:#1a7f37;color:#fff;font-size:11px;font-weight:600;text-transform:uppercase;vertical-align:1px}
table{border-collapse:collapse;width:100%;font-size:14px}
th,td{text-align:left;vertical-align:top;padding:4px 8px;border-bottom:1px solid #eef1f4}
table.kv th{width:210px;color:#59636e;font-weight:500}
table.kv table.kv{margin:2px 0}
table.kv table.kv th{width:170px}
thead th{color:#59636e;font-weight:600;border-bottom:1px solid #d1d9e0}
td.num{text-align:right;white-space:nowrap}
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
)css";

// Works through the text one UTF-8 sequence at a time in a single pass, so the ampersands it
// writes are not escaped again.
std::string Html(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8SequenceLength(text, i);
    // A length of 0 means that no valid sequence starts at this byte. Such a byte, and a control
    // character other than tab, is written as a code: a lone byte E9 gives \xE9 and a newline
    // gives \x0A.
    if (length == 0 || (c < 0x20 && c != '\t') || c == 0x7F) {
      char code[8];
      snprintf(code, sizeof(code), "\\x%02X", c);
      out += code;
      // Steps over this one byte only, so the next byte is tried afresh and a valid character
      // right behind a bad byte is kept.
      ++i;
      continue;
    }
    // The characters replaced here are single ASCII bytes, so testing the first byte is enough.
    // Both kinds of quote are replaced, so the result also fits inside a quoted attribute.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Copies the whole sequence, which keeps a character of several bytes in one piece.
        out.append(text, i, length);
    }
    i += length;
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
    // A capital starts a new word after a small letter or before one, but never as the first
    // character. So "logURL" becomes "log URL" and "GPUVersion" becomes "GPU version".
    if (upper && i > 0 && (previousLower || nextLower)) {
      words += ' ';
      // A capital with a small letter after it begins an ordinary word and is lowered; otherwise
      // it is kept, as in an abbreviation.
      words += nextLower ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      words += c;
    }
  }
  return words;
}

// A field that is worth a marker: a warning count above zero, a refusal or
// an error that is there.
bool IsWarningField(const std::string& key, const ReportJson& value) {
  // The first letter is left out of the search so that both "warnings" and "fileWarnings" match.
  const bool named = key.find("arning") != std::string::npos || key == "refusal" ||
                     key == "error" || key == "reason";
  if (!named || value.is_null()) return false;
  // The name alone is not enough: a warningCount of 0 stays unmarked, one of 2 is marked.
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get<std::string>().empty();
  if (value.is_array()) return !value.empty();
  return value.is_boolean() && value.get<bool>();
}

// Strings are taken out before dump(), which would put JSON quotes around them; from Generic, what
// is left for dump() is numbers.
std::string Scalar(const ReportJson& value) {
  if (value.is_null()) return "<span class=\"null\">none</span>";
  if (value.is_string()) return Html(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  return Html(value.dump());
}

// Declared ahead because KeyValueTable and Generic call each other.
std::string Generic(const ReportJson& value, size_t* warnings);

// Adds one for each marked field, and Generic adds what it marks further down. A "warnings" list
// of three plain texts therefore counts as one, since plain list items are not marked.
std::string KeyValueTable(const ReportJson& object, size_t* warnings) {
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

std::string Generic(const ReportJson& value, size_t* warnings) {
  // An empty object reads as none, like null and an empty list, instead of leaving an empty table.
  if (value.is_object()) return value.empty() ? Scalar(nullptr) : KeyValueTable(value, warnings);
  if (value.is_array()) {
    if (value.empty()) return "<span class=\"null\">none</span>";
    std::string html = "<ul>";
    for (const ReportJson& item : value) html += "<li>" + Generic(item, warnings) + "</li>";
    return html + "</ul>";
  }
  return Scalar(value);
}

// Gives an empty string for a missing member and for one that is not a string, so callers need not
// test for either.
std::string String(const ReportJson& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string WarningDivs(const ReportJson& list, size_t* warnings) {
  std::string html;
  if (!list.is_array()) return html;
  for (const ReportJson& warning : list) {
    // Counted before its text is looked at, so an entry without a message still shows as a
    // warning.
    ++*warnings;
    const std::string message = warning.is_object()   ? String(warning, "message")
                                : warning.is_string() ? warning.get<std::string>()
                                                      : "";
    html += "<div class=\"warn\"><span class=\"badge\">warning</span>" + Html(message) + "</div>";
  }
  return html;
}

std::string CheckHtml(const ReportJson& check, size_t* warnings) {
  // Without lines there is no table to build, so whatever the check does hold is shown field by
  // field.
  if (!check.is_object() || !check.contains("lines")) return Generic(check, warnings);
  std::string html = "<p>File <code>" + Html(String(check, "file")) + "</code></p>";
  html += WarningDivs(check.value("warnings", ReportJson::array()), warnings);
  html +=
      "<table><thead><tr><th>#</th><th>Line</th><th>What the library does with it</th></tr>"
      "</thead><tbody>";
  for (const ReportJson& line : check["lines"]) {
    // A line without the member gets an empty list. The row is coloured once, while WarningDivs
    // counts each message: two warnings on a line add 2.
    const ReportJson lineWarnings = line.value("warnings", ReportJson::array());
    html += std::string(lineWarnings.empty() ? "<tr>" : "<tr class=\"warn\">") +
            "<td class=\"num\">" + Scalar(line.value("line", ReportJson())) +
            "</td><td class=\"line\">" + Html(String(line, "text")) + "</td><td>" +
            Html(String(line, "effect")) + WarningDivs(lineWarnings, warnings) + "</td></tr>";
  }
  html += "</tbody></table>";
  if (check.contains("outcome")) {
    // Thrown away: marks inside the outcome show on the page but do not raise the section's count.
    size_t none = 0;
    html += "<div class=\"outcome\"><strong>At the next load</strong>" +
            Generic(check["outcome"], &none) + "</div>";
  }
  return html;
}

std::string LogFilesHtml(const ReportJson& logFiles, size_t* warnings) {
  std::string html = "<p>Folder <code>" + Html(String(logFiles, "folder")) + "</code></p>";
  // Adds one warning and returns early, so a folder that could not be listed does not read as one
  // without log files.
  if (!logFiles.value("listed", false)) {
    ++*warnings;
    return html + "<div class=\"warn\"><span class=\"badge\">warning</span>cannot be listed: " +
           Html(String(logFiles, "error")) + "</div>";
  }
  const ReportJson files = logFiles.value("files", ReportJson::array());
  if (files.empty()) return html + "<p class=\"empty\">no log files</p>";
  html +=
      "<table><thead><tr><th>File</th><th>Size</th><th>Last written</th><th>Held</th>"
      "<th>At the next start</th></tr></thead><tbody>";
  for (const ReportJson& f : files) {
    const std::string holder = String(f, "holder");
    // Anything but "none" is marked. That includes a missing holder, which String gives as empty
    // and the text below shows as cannot be opened.
    const bool warn = holder != "none";
    if (warn) ++*warnings;
    // Built as markup and added to the row as it is, so holderError is escaped here.
    const std::string held = holder == "none" ? "free"
                             : holder == "process"
                                 ? "<span class=\"badge\">warning</span>held by a process"
                                 : "<span class=\"badge\">warning</span>cannot be opened: " +
                                       Html(String(f, "holderError"));
    html += std::string(warn ? "<tr class=\"warn\">" : "<tr>") + "<td class=\"line\">" +
            Html(String(f, "name")) + (f.value("current", false) ? " <em>(current)</em>" : "") +
            "</td><td class=\"num\">" + Html(SizeText(f.value("size", uint64_t{0}))) + "</td><td>" +
            Scalar(f.value("lastWrite", ReportJson())) + "</td><td>" + held + "</td><td>" +
            (f.value("emptiedAtNextStart", false) ? "emptied (above 1 MiB)" : "kept") +
            "</td></tr>";
  }
  return html + "</tbody></table>";
}

std::string LogTailHtml(const ReportJson& tail, size_t* warnings) {
  std::string html = "<p>File <code>" + Html(String(tail, "file")) + "</code></p>";
  // Tested first, so that a failure to read is not taken for a missing or empty log; it ends the
  // section with one warning.
  if (!String(tail, "error").empty()) {
    ++*warnings;
    return html + "<div class=\"warn\"><span class=\"badge\">warning</span>cannot be read: " +
           Html(String(tail, "error")) + "</div>";
  }
  const ReportJson lines = tail.value("lines", ReportJson::array());
  if (!tail.value("exists", false)) return html + "<p class=\"empty\">no log file yet</p>";
  if (lines.empty()) return html + "<p class=\"empty\">the log file is empty</p>";
  html += "<div class=\"log\">";
  // Numbers the lines of this tail from 1, whatever their place in the log file.
  size_t number = 0;
  for (const ReportJson& item : lines) {
    const std::string line = item.is_string() ? item.get<std::string>() : std::string();
    std::string tag, message;
    html += "<div><span class=\"no\">" + std::to_string(++number) + "</span>";
    // A line that does not split is shown whole, without a tag.
    if (SplitLogLine(line, &tag, &message))
      html += "<span class=\"tag\">" + Html(tag) + "</span>" + Html(message);
    else
      html += Html(line);
    html += "</div>";
  }
  return html + "</div>";
}

// Works on the plain list of texts, not on the JSON, and takes no counter, so this section's count
// stays 0.
std::string NoticesHtml(const std::vector<std::string>& notices) {
  if (notices.empty()) return "<p class=\"empty\">none</p>";
  std::string html = "<ul>";
  for (const std::string& notice : notices) html += "<li><code>" + Html(notice) + "</code></li>";
  return html + "</ul>";
}

}  // namespace

// The headline, its time and the notices come straight from `parts`; the other sections are read
// from the JSON built from it, which must hold a member for each of their keys because operator[]
// on a const object adds none.
std::string BuildReportHtml(const ReportParts& parts) {
  const ReportJson json = BuildReportJson(parts);
  std::vector<std::string> bodies;
  std::vector<size_t> counts;
  for (const SectionName& name : ReportSections()) {
    size_t warnings = 0;
    const std::string key = name.key;
    std::string body;
    if (key == "headline") {
      body = "<ul class=\"headline\">";
      for (const HeadlineLine& line : HeadlineLines(parts.headline)) {
        warnings += line.warning ? 1 : 0;
        body += std::string(line.warning ? "<li class=\"warn\"><span class=\"badge\">warning</span>"
                                         : "<li><span class=\"ok\">ok</span>") +
                Html(line.text) + "</li>";
      }
      body += "</ul>";
    } else if (key == "check") {
      body = CheckHtml(json[key], &warnings);
    } else if (key == "logFiles") {
      body = LogFilesHtml(json[key], &warnings);
    } else if (key == "logTail") {
      body = LogTailHtml(json[key], &warnings);
    } else if (key == "notices") {
      body = NoticesHtml(parts.notices);
    } else {
      body = Generic(json[key], &warnings);
    }
    // Both lists grow by one per section, so index i below means the same section in
    // ReportSections(), bodies and counts.
    bodies.push_back(std::move(body));
    counts.push_back(warnings);
  }

  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>znutils support report</title><style>";
  page += kStyle;
  page += "</style></head><body><main>\n<h1>znutils support report</h1><p class=\"sub\">" +
          Html(parts.headline.generated) + " &middot; " + Html(String(json["system"], "summary")) +
          "</p>\n<nav>";
  // Keys and titles are not escaped, so they must hold no markup. A count of 0 leaves out both the
  // has-warn class and the number.
  for (size_t i = 0; i < ReportSections().size(); ++i) {
    const SectionName& name = ReportSections()[i];
    page +=
        std::string("<a href=\"#") + name.key + "\"" +
        (counts[i] != 0 ? " class=\"has-warn\"" : "") + ">" + name.title +
        (counts[i] != 0 ? "<span class=\"count\">" + std::to_string(counts[i]) + "</span>" : "") +
        "</a>";
  }
  page += "</nav>\n";
  for (size_t i = 0; i < ReportSections().size(); ++i) {
    const SectionName& name = ReportSections()[i];
    // The key is the id that the link above points to; the count is written even when it is 0.
    page += std::string("<section id=\"") + name.key + "\" data-warnings=\"" +
            std::to_string(counts[i]) + "\"><h2>" + name.title + "</h2>" + bodies[i] +
            "</section>\n";
  }
  return page + "</main></body></html>\n";
}

}  // namespace zn::zninfo
