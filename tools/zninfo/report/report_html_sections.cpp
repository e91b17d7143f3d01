// report_html_sections.cpp - the report page's sections of the library's
// own: the status, the GPU, the settings check, the log files, the end of
// the log and the notices, each in the rows a support person reads first.

#include "zninfo/report/report_html.h"

#include <stdint.h>

#include "zninfo/logs/log_tail.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {

// The status in the rows a support person looks at first.
std::string StatusHtml(const Json& status, size_t* warnings) {
  // A status that holds an error, or has no configuration, cannot fill the rows below. Generic
  // shows whatever is there and marks a non-empty "error" text as a warning.
  if (!status.is_object() || status.contains("error") || !status.contains("config"))
    return Generic(status, warnings);
  // Member gives an empty object for an absent part, so the value() calls below fall back to their
  // defaults instead of failing. The references point into `status` or to that shared empty
  // object, so nothing is copied.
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
  // A missing "exists" counts as a missing folder, so the row warns unless the status clearly says
  // that the folder is there.
  const bool makerExists = maker.value("exists", false);
  rows += SummaryRow("maker folder",
                     "<code>" + Html(StringMember(maker, "path")) + "</code>" +
                         (makerExists ? ""
                                      : " &mdash; missing: no settings are read, no log is "
                                        "written"),
                     !makerExists, warnings);
  const std::string state = StringMember(settings, "state");
  const size_t settingsWarnings = settings.value("warningCount", size_t{0});
  // Plain text at this point, including the reason from the status; it is escaped once as a whole
  // when the row is made. Example: state "read", size 120 and one warning give "read, 120 bytes, 1
  // warning".
  std::string settingsText = state == "read"
                                 ? "read, " + std::to_string(settings.value("size", uint64_t{0})) +
                                       " bytes, " + std::to_string(settingsWarnings) +
                                       (settingsWarnings == 1 ? " warning" : " warnings")
                             : state == "absent" ? "not found: every setting is off"
                                                 : "not read: " + StringMember(settings, "why");
  // Every state but "read" marks the row, an absent file included. A file that was read marks it
  // only when it holds warnings.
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
  // The default is true, so only an explicit false says that something else is in the folder's
  // place.
  const bool notAFolder = !folder.value("isFolder", true);
  // The order of the cases matters: a path that is no folder is reported first, then an existing
  // folder needs no remark, and only for a missing one does "writable" decide between the last two
  // texts. Without "writable" the folder is taken as one that can be made.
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
  // The value is looked up only once "set" is true, so a set index must carry a "value" member,
  // which may be null. Null means there is no text to quote, and the refusal alone is shown;
  // otherwise the quoted value comes first and a refusal follows it. The refusal has to read on
  // after "it".
  rows += SummaryRow("zn_index",
                     !indexSet ? std::string("not set")
                     : index["value"].is_null()
                         ? "set &mdash; refused: it " + Html(refusal)
                         : "&quot;" + Html(StringMember(index, "value")) + "&quot;" +
                               (refusal.empty() ? "" : " &mdash; refused: it " + Html(refusal)),
                     !refusal.empty(), warnings);
  // null: the system cannot say (Wine).
  const Json heldJson = file.value("heldByAnotherProcess", Json(false));
  // get<bool>() throws on null, hence the type test first. Null leaves `held` false, while an
  // absent member has already become false above.
  const bool held = heldJson.is_boolean() && heldJson.get<bool>();
  const std::string problem = StringMember(file, "openProblem");
  // Unlike the settings text, this is already markup: the parts that follow add entities and a
  // badge, so each outside text is escaped on its own and the whole must not go through Html()
  // again.
  std::string fileText = !file.value("exists", false)
                             ? std::string("no file yet")
                             : std::to_string(file.value("size", uint64_t{0})) + " bytes" +
                                   (log.value("emptiedAtNextStart", false)
                                        ? ", emptied at the next start (above 1 MiB)"
                                        : "");
  if (held) fileText += " &mdash; held by another process: this process logs nothing";
  // An unknown holder gets its own badge but does not mark the row, as it is not known to be a
  // problem.
  if (heldJson.is_null())
    fileText += " &mdash; " + UnknownBadge() + "holder unknown (" +
                Html(StringMember(file, "heldUnknown")) + ")";
  if (!problem.empty()) fileText += " &mdash; cannot be opened: " + Html(problem);
  rows +=
      SummaryRow("log file", "<code>" + Html(StringMember(file, "path")) + "</code><br>" + fileText,
                 held || !problem.empty(), warnings);
  // The folded table may mark the same facts again, but AllFields counts into a variable of its
  // own, so nothing is counted twice.
  return "<table class=\"kv\">" + rows + "</table>" + AllFields(status);
}

// The GPU as the library sees it, or why there is none.
std::string GpuHtml(const Json& gpu, size_t* warnings) {
  // Without "vendor" there are no driver texts to lay out, so the object is shown field by field,
  // where a reason such as "why" or "error" gets its marker.
  if (!gpu.is_object() || !gpu.contains("vendor")) return Generic(gpu, warnings);
  const Json& version = Member(gpu, "openGLVersion");
  std::string rows;
  rows += SummaryRow("driver texts from", Html(StringMember(gpu, "source")), false, warnings);
  rows += SummaryRow("vendor", Html(StringMember(gpu, "vendor")), false, warnings);
  rows += SummaryRow("renderer", Html(StringMember(gpu, "renderer")), false, warnings);
  rows += SummaryRow("version", Html(StringMember(gpu, "version")), false, warnings);
  rows += SummaryRow("adapter class", Html(StringMember(gpu, "cardType")), false, warnings);
  // Major 4 and minor 6 give "4.6". When the version is absent, Member's empty object makes this
  // "0.0".
  rows += SummaryRow(
      "OpenGL version",
      std::to_string(version.value("major", 0)) + "." + std::to_string(version.value("minor", 0)),
      false, warnings);
  return "<table class=\"kv\">" + rows + "</table>" + GpuContextHtml(gpu);
}

std::string CheckHtml(const Json& check, size_t* warnings) {
  if (!check.is_object() || !check.contains("lines")) return Generic(check, warnings);
  std::string html = "<p>File <code>" + Html(StringMember(check, "file")) + "</code></p>";
  // Warnings about the file as a whole come above the table; those of a single line go into that
  // line's last cell.
  html += WarningDivs(check.value("warnings", Json::array()), warnings);
  html +=
      "<table class=\"lines\"><thead><tr><th>#</th><th>Line</th><th>What the library does with "
      "it</th></tr>"
      "</thead><tbody>";
  for (const Json& line : check["lines"]) {
    const Json lineWarnings = line.value("warnings", Json::array());
    // The row is coloured once however many warnings it has, while WarningDivs counts each: a line
    // with two adds 2. A line without a number shows "none" in the first column.
    html += std::string(lineWarnings.empty() ? "<tr>" : "<tr class=\"warn\">") +
            "<td class=\"num\">" + Scalar(line.value("line", Json())) + "</td><td class=\"line\">" +
            Html(StringMember(line, "text")) + "</td><td>" + Html(StringMember(line, "effect")) +
            WarningDivs(lineWarnings, warnings) + "</td></tr>";
  }
  html += "</tbody></table>";
  // "nextLoad" is a finished sentence and takes precedence; "outcome" is structured data and is
  // laid out as a table. With neither, the section ends at the table.
  if (check.contains("nextLoad")) {
    html += "<div class=\"outcome\">" + Html(StringMember(check, "nextLoad")) + "</div>";
  } else if (check.contains("outcome")) {
    // Takes the count that Generic needs and is then dropped, so that fields marked in the outcome
    // do not add to the warnings of the check.
    size_t none = 0;
    html += "<div class=\"outcome\"><strong>At the next load</strong>" +
            Generic(check["outcome"], &none) + "</div>";
  }
  return html;
}

std::string LogFilesHtml(const Json& logFiles, size_t* warnings) {
  std::string html = "<p>Folder <code>" + Html(StringMember(logFiles, "folder")) + "</code></p>";
  // A folder that could not be listed is one warning and ends the section here, so it is never
  // mistaken for a folder without log files.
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
    // Has to agree with the texts chosen below: "free" and "unknown" are not counted, and the last
    // text there takes whatever the other cases leave. A new access value needs a decision in both
    // places.
    const bool warn = access == "held" || access == "cannot-open";
    if (warn) ++*warnings;
    const std::string held =
        access == "free"   ? "free"
        : access == "held" ? "<span class=\"badge\">warning</span>held by a process"
        : access == "unknown"
            ? UnknownBadge() + "holder unknown (" + Html(StringMember(f, "accessProblem")) + ")"
            : "<span class=\"badge\">warning</span>cannot be opened: " +
                  Html(StringMember(f, "accessProblem"));
    // `held` already contains markup and goes in as it is. A file without a time of last writing
    // shows "none".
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
  if (!tail.is_object()) return Generic(tail, warnings);
  std::string html = "<p>File <code>" + Html(StringMember(tail, "file")) + "</code></p>";
  // A file that is not there yet is no fault, as the text says.
  if (!tail.value("exists", false)) return html + "<p class=\"empty\">no log file yet</p>";
  // Checked before the lines, because a file that cannot be read may also come with no lines and
  // would otherwise be shown as empty.
  if (!StringMember(tail, "readProblem").empty()) {
    ++*warnings;
    return html + "<div class=\"warn\"><span class=\"badge\">warning</span>cannot be read: " +
           Html(StringMember(tail, "readProblem")) + "</div>";
  }
  const Json lines = tail.value("lines", Json::array());
  if (lines.empty()) return html + "<p class=\"empty\">the log file is empty</p>";
  html += "<div class=\"log\">";
  // Numbers the lines shown, from 1, not their place in the file: the last 50 lines of a file of
  // 1000 are numbered 1 to 50.
  size_t number = 0;
  for (const Json& item : lines) {
    // An item that is not a string becomes an empty line and still takes a number.
    const std::string line = item.is_string() ? item.get<std::string>() : std::string();
    std::string tag, message;
    html += "<div><span class=\"no\">" + std::to_string(++number) + "</span>";
    // A line that splits shows its tag as a label before the message; one that does not is shown
    // whole, so no text is lost. Escaping comes after the split, which therefore sees the line as
    // it was logged.
    if (SplitLogLine(line, &tag, &message))
      html += "<span class=\"tag\">" + Html(tag) + "</span>" + Html(message);
    else
      html += Html(line);
    html += "</div>";
  }
  return html + "</div>";
}

std::string NoticesHtml(const Json& notices, const std::string& missed, size_t* warnings) {
  std::string html;
  if (!missed.empty()) {
    // Counts one warning however many notices are missing. The notices themselves are listed
    // without being counted.
    ++*warnings;
    html += "<div class=\"warn\"><span class=\"badge\">warning</span>missing: " + Html(missed) +
            "</div>";
  }
  // "none" appears only when nothing is known to be missing; after the warning above, it would
  // wrongly say that the library printed nothing.
  if (!notices.is_array() || notices.empty())
    return html + (missed.empty() ? "<p class=\"empty\">none</p>" : "");
  html += "<ul>";
  // A notice that is not a string is shown as its JSON text, since get<std::string>() would throw
  // on it.
  for (const Json& notice : notices)
    html += "<li><code>" + Html(notice.is_string() ? notice.get<std::string>() : notice.dump()) +
            "</code></li>";
  return html + "</ul>";
}

}  // namespace zn::zninfo
