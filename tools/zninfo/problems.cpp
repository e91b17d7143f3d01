// problems.cpp - the report's list of problems found.

#include "zninfo/problems.h"

#include <stdio.h>

#include <algorithm>

#include "zninfo/machine_report.h"
#include "zninfo/report.h"

namespace zn::zninfo {
namespace {

// Turns the sections of a report into a sorted list of findings with advice, and that list into
// text. ProblemsJson hands one Problems collector to the checks of the settings and the log, which
// append to it in turn, and sorts by severity at the end. The checks reach the sections through
// Member, so an absent section reads as an empty object. ProblemsText works on the finished list
// alone.
struct Problems {
  Json list = Json::array();
  void Add(const char* severity, const char* code, const std::string& text,
           const std::string& fix = "") {
    // An empty fix is stored as null rather than left out, because ProblemsText indexes the member
    // without looking for it first.
    list.push_back({{"severity", severity},
                    {"code", code},
                    {"text", text},
                    {"fix", fix.empty() ? Json(nullptr) : Json(fix)}});
  }
};

// Gives a missing or null member, or a lookup in something that is not an object, as one shared
// empty object. Loops over it run zero times and value() on it returns its default, so callers can
// chain lookups without tests. A member that is found is returned by reference into `object`,
// which must outlive it.
const Json& Member(const Json& object, const char* key) {
  static const Json kNothing = Json::object();
  if (!object.is_object()) return kNothing;
  const auto found = object.find(key);
  return found != object.end() && !found->is_null() ? *found : kNothing;
}

// Smaller sorts first; a severity other than error or warning ranks with the notes.
int Rank(const Json& problem) {
  const std::string severity = StringMember(problem, "severity");
  return severity == "error" ? 0 : severity == "warning" ? 1 : 2;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The log's place as the status found it: the folder or file that the first
// line would make or open cannot be, with the system's reason beside it.
void Unwritable(const Json& log, Problems* p) {
  const Json& writable = Member(log, "writable");
  const Json& ok = Member(writable, "ok");
  // Without a boolean there was no answer about writing, and that is not reported as a failure.
  if (!ok.is_boolean() || ok.get<bool>()) return;
  const std::string why = StringMember(writable, "why");
  p->Add("error", "folder-unwritable",
         "The library cannot write its log: " + StringMember(writable, "problem") +
             (why.empty() ? "" : ": " + why),
         "give the user who runs the application write access to it");
}

void SettingsProblems(const Json& status, const Json& check, Problems* p) {
  const Json& settings = Member(status, "settingsFile");
  const std::string path = StringMember(settings, "path");
  if (StringMember(settings, "state") == "not-read") {
    const std::string reason = StringMember(settings, "reason");
    // A reason outside these four leaves the advice empty, and the text then has no fix line.
    const std::string fix = reason == "utf-16"       ? "run \"zninfo fix\", which saves it as UTF-8"
                            : reason == "too-large"  ? "keep it below 64 KiB"
                            : reason == "folder"     ? "remove the folder of that name and "
                                                       "run \"zninfo init\""
                            : reason == "unreadable" ? "let the user read it"
                                                     : "";
    p->Add("error", "settings-not-read",
           "The library reads nothing from " + path + ": " + StringMember(settings, "why"), fix);
  }
  for (const Json& warning : Member(check, "warnings"))
    p->Add("warning", "settings-warning", "Settings file: " + StringMember(warning, "message"),
           "correct " + path + "; \"zninfo check\" explains it");
  // Each warning becomes a problem of its own, so a line with two warnings is listed twice under
  // the same number; a line without warnings adds nothing.
  for (const Json& line : Member(check, "lines")) {
    const std::string number = std::to_string(line.value("line", 0));
    std::string fix = "correct line " + number;
    fix += " of " + path;
    for (const Json& warning : Member(line, "warnings"))
      p->Add("warning", "settings-warning",
             "Settings file, line " + number + ": " + StringMember(warning, "message"),
             fix + "; \"zninfo check\" explains it");
  }
}

void LogProblems(const Json& status, const Json& logFiles, Problems* p) {
  const Json& config = Member(status, "config");
  const Json& log = Member(status, "log");
  const Json& file = Member(log, "file");
  const std::string path = StringMember(file, "path");
  const Json& held = Member(file, "heldByAnotherProcess");  // null where it cannot be told
  // Member turns the null into an empty object, so the type has to be tested before get<bool>,
  // which would throw.
  if (held.is_boolean() && held.get<bool>())
    p->Add("error", "log-file-held",
           "The log file " + path +
               " is held by another process with the same zn_index: a process started now "
               "logs nothing",
           "close the other process, or give each instance its own zn_index");
  const std::string openProblem = StringMember(file, "openProblem");
  if (!openProblem.empty())
    p->Add("error", "log-file-unopenable",
           "The log file " + path + " cannot be opened for writing: " + openProblem,
           "let the user who runs the application write it");
  const std::string refusal = StringMember(Member(log, "index"), "refusal");
  if (!refusal.empty())
    p->Add("warning", "index-refused",
           "zn_index is refused (it " + refusal + "): the log goes to gpu-.txt",
           "set zn_index to a short name of letters and digits");

  // Each log file of the folder that the next start empties; the status's
  // own file where the folder could not be listed.
  bool listed = false;
  // `listed` turns true only when there is at least one entry, so a folder that was listed but is
  // empty also falls back to the status below.
  for (const Json& f : Member(logFiles, "files")) {
    listed = true;
    if (!f.value("emptiedAtNextStart", false)) continue;
    p->Add("warning", "log-file-large",
           "The log file " + StringMember(f, "path") + " is " +
               SizeText(f.value("size", uint64_t{0})) +
               ", above 1 MiB: the next start empties it: attach it now",
           "attach it to the case before the application starts again");
  }
  if (!listed && log.value("emptiedAtNextStart", false))
    p->Add("warning", "log-file-large",
           "The log file " + path + " is " + SizeText(file.value("size", uint64_t{0})) +
               ", above 1 MiB: the next start empties it: attach it now",
           "attach it to the case before the application starts again");

  // Without the contains test an absent configuration would read as level 0 and be reported as
  // logging switched off.
  if (config.contains("traceLevel") && config.value("traceLevel", 0) < 1)
    p->Add("note", "logging-off", "Logging is off: only forced lines are written",
           "\"zninfo set gpu.trace_all\", then start the application again");
  else if (config.value("console", false))
    p->Add("note", "console-log",
           "Log lines go to a console window: the log file gets none of them",
           "\"zninfo unset gpu.console\" to have them in the file");
}

}  // namespace

bool IsSoftwareRenderer(const std::string& renderer) {
  const std::string text = Lower(renderer);
  // The names must be lower case, as Lower has folded the text: "GDI Generic" is found as "gdi
  // generic", and words around the name do not matter.
  for (const char* name : {"llvmpipe", "softpipe", "gdi generic", "microsoft basic render driver"})
    if (text.find(name) != std::string::npos) return true;
  return false;
}

Json ProblemsJson(const Json& report) {
  Problems p;
  const Json& status = Member(report, "status");
  const Json& maker = Member(status, "makerFolder");
  // A missing folder already explains why no log can be written, so the write check runs only
  // where the folder is not known to be missing.
  if (maker.contains("exists") && !maker.value("exists", true))
    p.Add("error", "maker-folder-missing",
          "The maker folder " + StringMember(maker, "path") +
              " does not exist: the library reads no settings and writes no log",
          "\"zninfo init\" or \"zninfo set gpu.trace_all\" makes it");
  else
    Unwritable(Member(status, "log"), &p);
  SettingsProblems(status, Member(report, "check"), &p);
  LogProblems(status, Member(report, "logFiles"), &p);

  const Json& gpu = Member(report, "gpu");
  const std::string renderer = StringMember(gpu, "renderer");
  // An empty renderer matches none of the names, so a failed context gets to the note below.
  if (IsSoftwareRenderer(renderer))
    p.Add("warning", "software-renderer",
          "The OpenGL renderer \"" + renderer +
              "\" draws in software: there is no hardware acceleration",
          "install the graphics vendor's driver; in a virtual machine or a remote session, "
          "enable its 3D acceleration");
  else if (!StringMember(gpu, "error").empty())
    p.Add("note", "no-gl-context",
          "The GPU section has no driver texts: " + StringMember(gpu, "error"));

  Json sorted = p.list;
  // Stable, so findings of equal rank stay in the order of the checks. The note logging-off is
  // added before the warning software-renderer, yet comes out after it.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Json& a, const Json& b) { return Rank(a) < Rank(b); });
  return sorted;
}

std::string ProblemsText(const Json& problems) {
  if (!problems.is_array() || problems.empty()) return "  none found\n";
  std::string t;
  for (const Json& problem : problems) {
    std::string severity = StringMember(problem, "severity");
    for (char& c : severity) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    char label[16];
    // WARNING has 7 letters and fits the 8 columns, which makes the label 11 characters wide, the
    // same as the indent before "fix:".
    snprintf(label, sizeof(label), "  %-8s ", severity.c_str());
    t += label + Visible(StringMember(problem, "text")) + "\n";
    if (problem["fix"].is_string())
      t += "           fix: " + Visible(StringMember(problem, "fix")) + "\n";
  }
  return t;
}

}  // namespace zn::zninfo
