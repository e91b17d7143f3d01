// report.cpp - one report to attach to a support case: its headline, its
// sections of its own, and its text.

#include "zninfo/report/report.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "paths/log_file_name.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library_paths.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/settings/known_keys.h"

namespace zn::zninfo {
namespace {

// Only a count of exactly 1 takes `one`, so zero reads as the plural: "0 lines".
std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// These words become the "access" member in LogFilesJson, and LogFilesText compares against them
// as strings. A word changed here has to change there too, or its rows fall through to "cannot be
// opened".
const char* AccessName(LogFileAccess access) {
  switch (access) {
    case LogFileAccess::kFree:
      return "free";
    case LogFileAccess::kHeld:
      return "held";
    case LogFileAccess::kCannotOpen:
      return "cannot-open";
    case LogFileAccess::kUnknown:
      return "unknown";
  }
  // Reached only by a value that none of the cases names; it is reported like a file that cannot
  // be opened, not as free.
  return "cannot-open";
}

// The shape of every entry in the headline's "lines". RedactReport appends an entry with the same
// two members, so the two have to stay alike.
Json Line(const std::string& text, bool warning) { return {{"text", text}, {"warning", warning}}; }

// zninfo's own log file (OwnInstanceIndex), which the library in zninfo
// writes and no process of the application does; Windows names it in any
// letter case.
bool IsZninfosOwn(const LogFileInfo& file) {
  // Only the file's index is lowered, and only its ASCII letters, so the two can meet only while
  // OwnInstanceIndex() itself gives lower case.
  std::string index = file.index;
  for (char& c : index) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return index == OwnInstanceIndex();
}

// A holder that cannot be told, in the words that text, JSON and page share.
std::string HolderUnknown(const std::string& why) {
  // With an empty `why` the bare words remain; LogFilesText relies on that when it gives a shared
  // reason once below the rows.
  return "holder unknown" + (why.empty() ? std::string() : " (" + why + ")");
}

}  // namespace

// A member that is missing, null or not a string gives the empty string. Several members here are
// null on purpose ("accessProblem", "readProblem"), and value() with a string default would throw
// on those.
std::string StringMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Whole bytes below 1024, then one decimal: 1023 is "1023 bytes", 1536 is "1.5 KiB", 1048576 is
// "1.0 MiB". MiB is the largest unit, so 2 GiB reads "2048.0 MiB".
std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return Plural(static_cast<size_t>(bytes), "byte", "bytes");
  // Room enough for the largest uint64_t: 2^64 bytes are "17592186044416.0 MiB", 20 characters and
  // the terminator.
  char text[32];
  const double kib = static_cast<double>(bytes) / 1024.0;
  if (kib < 1024.0)
    snprintf(text, sizeof(text), "%.1f KiB", kib);
  else
    snprintf(text, sizeof(text), "%.1f MiB", kib / 1024.0);
  return text;
}

// The keys are the members that BuildReportJson sets, in the same order; a section added to one
// belongs in the other. The list is built on the first call and lives until the program ends, so
// the reference may be kept.
const std::vector<SectionName>& ReportSections() {
  static const std::vector<SectionName> kSections = {
      {"headline", "Headline"},
      {"problems", "Problems found"},
      {"status", "Status"},
      {"check", "Settings check"},
      {"gpu", "GPU"},
      {"adapters", "Adapters"},
      {"displays", "Displays"},
      {"system", "System"},
      {"library", "Library file"},
      {"logFiles", "Log files"},
      {"logTail", "End of the log"},
      {"notices", "Library notices"},
  };
  return kSections;
}

// Sums up the status in a few lines, always in this order: logging, settings file, a refused
// zn_index if there is one, log file. Each member is read with a default, so a missing one does
// not stop the headline: an empty status reads as logging off with no log file yet.
Json HeadlineJson(const Json& status, const std::string& generated) {
  const Json config = status.value("config", Json::object());
  const Json log = status.value("log", Json::object());
  const Json file = log.value("file", Json::object());
  const Json settings = status.value("settingsFile", Json::object());
  const int traceLevel = config.value("traceLevel", 0);
  const bool console = config.value("console", false);
  const std::string logFile = StringMember(file, "path");
  const bool logFileExists = file.value("exists", false);
  // Three answers are possible: true, false, and null where the holder cannot be told. It is kept
  // as Json because reading it straight into a bool would throw on null.
  const Json heldJson = file.value("heldByAnotherProcess", Json(false));
  const bool held = heldJson.is_boolean() && heldJson.get<bool>();
  const std::string openProblem = StringMember(file, "openProblem");
  const std::string refusal = StringMember(log.value("index", Json::object()), "refusal");
  const std::string state = StringMember(settings, "state");
  const size_t warnings = settings.value("warningCount", size_t{0});

  // Without a "writable" member the log file counts as writable, so that only a reported failure
  // leads to the warnings below.
  const Json writable = log.value("writable", Json::object());
  const bool canWrite = writable.value("ok", true);
  const std::string cannotWrite =
      StringMember(writable, "problem") +
      (StringMember(writable, "why").empty() ? "" : ": " + StringMember(writable, "why"));

  // The first test that holds gives the one line about logging. Whether the file can be written is
  // asked before the console, so a console setting is not announced as working when the log file
  // cannot be opened.
  Json lines = Json::array();
  const std::string level = TraceLevelName(traceLevel);
  // Logging off still writes the forced lines, which cannot be written either.
  if (!canWrite && traceLevel < 1)
    lines.push_back(Line("Logging is off (" + level +
                             "): only forced lines are written, and the library cannot write "
                             "its log file for them: " +
                             cannotWrite,
                         true));
  else if (!canWrite)
    lines.push_back(Line(
        "Logging is on (" + level + "), but the library cannot write its log file: " + cannotWrite,
        true));
  else if (traceLevel < 1)
    lines.push_back(Line("Logging is off (" + level + "): only forced lines are written", true));
  else if (console)
    lines.push_back(Line(
        "Logging is on (" + level + "), to a console window: the log file gets no lines", true));
  else
    lines.push_back(Line("Logging is on (" + level + "): lines go to " + logFile, false));

  // Any state other than "read" and "absent", an empty one included, ends in the last branch,
  // which gives the "why" of the settings.
  if (state == "read")
    lines.push_back(Line(
        "Settings file read, " +
            (warnings == 0 ? std::string("no warnings")
                           : Plural(warnings, "warning", "warnings") + " (see the settings check)"),
        warnings != 0));
  else if (state == "absent")
    lines.push_back(Line("No settings file: every setting is off", true));
  else
    lines.push_back(Line("Settings file found, but the library reads nothing from it: " +
                             StringMember(settings, "why"),
                         true));

  // The refusal is set into the sentence after "it", so it has to be worded as a verb phrase.
  if (!refusal.empty())
    lines.push_back(
        Line("zn_index is refused (it " + refusal + "): the log goes to " + LogFileName(""), true));

  // Order matters: `held` is also false for a null answer, so null has to be caught first, or an
  // unknown holder would end as "No other process holds the log file".
  if (!logFileExists && !canWrite)
    lines.push_back(Line("No log file, and none can be made", true));
  else if (!logFileExists)
    lines.push_back(Line("No log file yet", false));
  else if (heldJson.is_null()) {
    // Neither a fault nor all clear.
    Json line = Line("Log file " + HolderUnknown(StringMember(file, "heldUnknown")), false);
    // Only this line carries "unknown"; the others lack the member, so a reader has to treat its
    // absence as false.
    line["unknown"] = true;
    lines.push_back(std::move(line));
  } else if (held)
    lines.push_back(
        Line("The log file is held by another process: a process started now with "
             "this zn_index logs nothing",
             true));
  else if (!openProblem.empty())
    lines.push_back(Line("The log file cannot be opened for writing: " + openProblem, true));
  else
    lines.push_back(Line("No other process holds the log file", false));

  // "logging" tells only that the level is 1 or more; it stays true when the file cannot be
  // written, and then "logTo" is null. "logFileHeld" is null both for a missing file and for an
  // unknown holder; "lines" tells the two apart.
  return {
      {"generated", generated},
      {"logging", traceLevel >= 1},
      {"traceLevel", level},
      // A log file that cannot be opened silences the console echo too.
      {"logTo", traceLevel < 1 || !canWrite ? Json(nullptr) : Json(console ? "console" : "file")},
      {"logFileWritable", canWrite},
      {"logFile", logFile},
      {"settingsFile",
       {{"path", StringMember(settings, "path")}, {"state", state}, {"warningCount", warnings}}},
      {"logFileHeld", logFileExists ? heldJson : Json(nullptr)},
      {"lines", lines}};
}

Json BuildReportJson(const ReportParts& parts) {
  Json report = Json::object();
  report["headline"] = HeadlineJson(parts.status, parts.generated);
  report["problems"] = Json::array();  // worked out from the rest, below
  report["status"] = parts.status;
  report["check"] = parts.check;
  report["gpu"] = parts.gpu;
  report["adapters"] = parts.adapters;
  report["displays"] = parts.displays;
  report["system"] = parts.system;
  report["library"] = parts.library;
  report["logFiles"] = parts.logFiles;
  report["logTail"] = parts.logTail;
  report["notices"] = parts.notices;
  // Has to stay last: ProblemsJson is handed the report itself, and a section set after this call
  // would be missing from what it examines.
  report["problems"] = ProblemsJson(report);
  return report;
}

// A null "windows" means a Windows whose version is not known, while a missing one means another
// system. "kernel" and "distribution" are set only outside Windows.
Json SystemJson(const SystemFacts& s) {
  Json j = {{"summary", SystemSummary(s)}, {"family", s.family}};
  if (s.family == "Windows") {
    j["windows"] = s.versionKnown ? Json{{"name", s.commonName},
                                         {"major", s.major},
                                         {"minor", s.minor},
                                         {"build", s.build},
                                         {"server", s.server}}
                                  : Json(nullptr);
    j["wine"] = s.wineVersion.empty() ? Json(nullptr)
                                      : Json{{"version", s.wineVersion}, {"host", s.wineHost}};
  } else {
    j["kernel"] = s.kernel;
    j["distribution"] = s.distribution;
  }
  return j;
}

std::string SystemText(const Json& s) {
  std::string t = Row("system", Visible(StringMember(s, "summary")));
  // The presence of "kernel" picks this row, not the family. "cpu" is not set by SystemJson, so
  // its details appear only if the caller has added them to the object.
  if (s.contains("kernel")) t += Row("kernel", Visible(StringMember(s, "kernel")));
  if (s.contains("cpu")) t += DetailsText(s);
  return t;
}

// Facts that do not apply or are not known are null rather than empty: "lastWrite" without a known
// time, "accessProblem" for a file that is free or held, "listProblem" once the folder was listed.
Json LogFilesJson(const std::string& folder, bool listed, const std::string& why,
                  const std::vector<LogFileInfo>& files, const std::string& currentName) {
  Json list = Json::array();
  for (const LogFileInfo& f : files)
    list.push_back({{"name", f.name},
                    {"index", f.index},
                    {"path", f.path},
                    {"current", f.name == currentName},
                    {"size", f.size},
                    {"lastWrite", f.timeKnown ? Json(UtcText(f.lastWrite)) : Json(nullptr)},
                    {"access", AccessName(f.access)},
                    {"accessProblem",
                     f.access == LogFileAccess::kCannotOpen || f.access == LogFileAccess::kUnknown
                         ? Json(f.accessWhy)
                         : Json(nullptr)},
                    {"emptiedAtNextStart", f.emptiedAtNextStart},
                    {"nameNotUtf16", f.nameNotUtf16},
                    {"zninfosOwn", IsZninfosOwn(f)}});
  return {{"folder", folder},
          {"listed", listed},
          {"listProblem", listed ? Json(nullptr) : Json(why)},
          {"sizeLimit", paths::kLogFileSizeLimit},
          {"files", list}};
}

namespace {

// How many columns `text` takes: its characters, not its UTF-8 bytes.
size_t Columns(const std::string& text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "jürgen" has 7 bytes, but
  // the 0xBC of its "ü" is skipped, which gives 6. Each character counts as one column.
  size_t columns = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  return columns;
}

}  // namespace

std::string LogFilesText(const Json& j) {
  std::string t = "Log folder " + Visible(StringMember(j, "folder")) + "\n";
  if (!j.value("listed", false))
    return t + "  not listed: " + StringMember(j, "listProblem") + "\n";
  // On a const Json, operator[] has no fallback for a missing key. "files" here and "lastWrite"
  // below have to be present, as LogFilesJson always writes them.
  const Json& files = j["files"];
  if (files.empty()) return t + "  no log files\n";
  // The names in one column as wide as the longest; a reason that every
  // file's unknown holder shares is said once, below them.
  size_t nameColumns = 0;
  bool anyCurrent = false;
  std::vector<std::string> unknownWhys;
  for (const Json& f : files) {
    // Measured on the same Visible() text that the rows print. If the two differed, `nameColumns -
    // Columns(name)` could wrap below zero and ask for an enormous padding string.
    nameColumns = std::max(nameColumns, Columns(Visible(StringMember(f, "name"))));
    anyCurrent = anyCurrent || f.value("current", false);
    if (StringMember(f, "access") == "unknown")
      unknownWhys.push_back(StringMember(f, "accessProblem"));
  }
  // Two unknown files with the same reason get bare "holder unknown" rows and one note below. A
  // single one, or two with different reasons, keep the reason in their own rows.
  const bool sharedWhy =
      unknownWhys.size() > 1 && !unknownWhys.front().empty() &&
      std::all_of(unknownWhys.begin(), unknownWhys.end(),
                  [&](const std::string& why) { return why == unknownWhys.front(); });
  for (const Json& f : files) {
    const std::string access = StringMember(f, "access");
    const std::string held =
        access == "free"   ? "free"
        : access == "held" ? "HELD by a process: another one logs nothing"
        : access == "unknown"
            ? HolderUnknown(sharedWhy ? std::string() : StringMember(f, "accessProblem"))
            : "cannot be opened: " + StringMember(f, "accessProblem");
    const std::string name = Visible(StringMember(f, "name"));
    char size[32];
    // The width is a minimum: sizes are right-aligned up to 11 characters, and a longer one is not
    // cut but pushes its row to the right.
    snprintf(size, sizeof(size), "%11s", SizeText(f.value("size", uint64_t{0})).c_str());
    t += std::string(f.value("current", false) ? "  * " : "    ") + name +
         std::string(nameColumns - Columns(name), ' ') + "  " + size + "  " +
         (f["lastWrite"].is_string() ? StringMember(f, "lastWrite") : std::string("time unknown")) +
         "  " + held + (f.value("emptiedAtNextStart", false) ? "; emptied at the next start" : "") +
         (f.value("zninfosOwn", false) ? "  (zninfo's own log, not the application's)" : "") + "\n";
  }
  if (sharedWhy) t += "  (holder unknown: " + unknownWhys.front() + ")\n";
  return anyCurrent ? t + "  (* the current instance's file)\n" : t;
}

// An `asked` of 0 is written as null, and an empty `why` means that reading met no problem.
Json LogTailJson(const std::string& path, bool exists, const std::string& why,
                 const std::vector<std::string>& lines, size_t asked) {
  Json list = Json::array();
  for (const std::string& line : lines) list.push_back(line);
  return {{"file", path},
          {"exists", exists},
          {"readProblem", why.empty() ? Json(nullptr) : Json(why)},
          {"linesAsked", asked == 0 ? Json(nullptr) : Json(asked)},
          {"lines", list}};
}

std::string LogTailText(const Json& j) {
  const std::string path = Visible(StringMember(j, "file"));
  if (!j.value("exists", false)) return path + ": no log file yet\n";
  // Comes after the test for existence, so a file that is not there yet is not reported as a read
  // failure.
  if (j["readProblem"].is_string())
    return path + ": cannot be read: " + StringMember(j, "readProblem") + "\n";
  // The count is of the lines present, not of "linesAsked": 50 asked of a log with 3 gives "The
  // last 3 lines".
  std::string t = "The last " + Plural(j["lines"].size(), "line", "lines") + " of " + path + "\n";
  for (const Json& line : j["lines"]) t += "  " + Visible(line.get<std::string>()) + "\n";
  return t;
}

}  // namespace zn::zninfo
