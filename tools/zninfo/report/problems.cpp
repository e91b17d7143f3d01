// problems.cpp - the report's list of problems found.

#include "zninfo/report/problems.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "zninfo/host/library_paths.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// The section of the report that shows what each problem is about.
const char* SectionOf(const std::string& code) {
  // A new problem code needs a row here as well as its Add call, because Add takes the section
  // from this table and from nowhere else.
  static const struct {
    const char* code;
    const char* section;
  } kSections[] = {
      {"maker-folder-missing", "status"}, {"folder-unwritable", "status"},
      {"settings-not-read", "status"},    {"log-file-held", "status"},
      {"log-file-unopenable", "status"},  {"index-refused", "status"},
      {"logging-off", "status"},          {"console-log", "status"},
      {"settings-warning", "check"},      {"software-renderer", "gpu"},
      {"no-gl-context", "gpu"},           {"adapter-mismatch", "adapters"},
      {"log-file-large", "logFiles"},
  };
  for (const auto& entry : kSections)
    if (code == entry.code) return entry.section;
  // A code without a row still gets a section, so an entry is never dropped for lack of one.
  return "problems";
}

// Collects entries while ProblemsJson passes it from check to check. The order of the Add calls
// matters: the final sort looks at severity alone and keeps this order within each severity.
struct Problems {
  Json list = Json::array();
  // An empty `fix` is stored as JSON null, but the key is written either way. ProblemsText relies
  // on that when it indexes "fix" directly.
  void Add(const char* severity, const char* code, const std::string& text,
           const std::string& fix = "") {
    list.push_back({{"severity", severity},
                    {"code", code},
                    {"section", SectionOf(code)},
                    {"text", text},
                    {"fix", fix.empty() ? Json(nullptr) : Json(fix)}});
  }
};

// Lets lookups be chained without tests in between: a missing key, a null value and a parent that
// is no object all give the same empty object. A loop over that runs zero times, and value() on it
// returns its default, where value() on a null would throw. The result refers into `object`, so
// that must outlive it.
const Json& Member(const Json& object, const char* key) {
  static const Json kNothing = Json::object();
  if (!object.is_object()) return kNothing;
  const auto found = object.find(key);
  return found != object.end() && !found->is_null() ? *found : kNothing;
}

// Lower ranks sort first. Anything that is neither "error" nor "warning" ranks with the notes.
int Rank(const Json& problem) {
  const std::string severity = StringMember(problem, "severity");
  return severity == "error" ? 0 : severity == "warning" ? 1 : 2;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters beyond ASCII
// pass through unharmed.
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
  // Only an explicit false is a problem. Where the status holds no answer, Member gives an empty
  // object, which is no boolean, and nothing is reported.
  if (!ok.is_boolean() || ok.get<bool>()) return;
  const std::string why = StringMember(writable, "why");
  const std::string folder = StringMember(Member(log, "folder"), "path");
  p->Add("error", "folder-unwritable",
         "The library cannot write its log: " + StringMember(writable, "problem") +
             (why.empty() ? "" : ": " + why),
         StringMember(writable, "reason") == "not-a-folder"
             ? "move the file " + folder + " away: the first log line then makes the folder"
             : "give the user who runs the application write access to it");
}

void SettingsProblems(const Json& status, const Json& check, Problems* p) {
  const Json& settings = Member(status, "settingsFile");
  const std::string path = StringMember(settings, "path");
  if (StringMember(settings, "state") == "not-read") {
    const std::string reason = StringMember(settings, "reason");
    // A reason outside these four leaves the fix empty, so the entry carries null and the text
    // report prints no fix line for it.
    const std::string fix = reason == "utf-16"       ? "run \"zninfo fix\", which saves it as UTF-8"
                            : reason == "too-large"  ? "keep it below 64 KiB"
                            : reason == "folder"     ? "remove the folder of that name and "
                                                       "run \"zninfo init\""
                            : reason == "unreadable" ? "let the user read it"
                                                     : "";
    p->Add("error", "settings-not-read",
           "The library reads nothing from " + path + ": " + StringMember(settings, "why"), fix);
  }
  // These warnings belong to the file as a whole and have no line number; those tied to a line
  // follow in the next loop.
  for (const Json& warning : Member(check, "warnings"))
    p->Add("warning", "settings-warning", "Settings file: " + StringMember(warning, "message"),
           "correct " + path + "; \"zninfo check\" explains it");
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
  // The type test comes first because get<bool>() throws on anything but a boolean, and Member has
  // turned a null into an object by now.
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
  // The refusal text is set into the sentence after "it", so it has to read as a verb phrase.
  const std::string refusal = StringMember(Member(log, "index"), "refusal");
  if (!refusal.empty())
    p->Add("warning", "index-refused",
           "zn_index is refused (it " + refusal + "): the log goes to " + LogFileName(""),
           "set zn_index to a short name of letters and digits");

  // Each log file of the folder that the next start empties; the status's
  // own file where the folder could not be listed.
  bool listed = false;
  for (const Json& f : Member(logFiles, "files")) {
    // Set before the filter below, so that a listing whose files are all skipped still counts as a
    // listing and keeps the fallback after the loop from running.
    listed = true;
    // zninfo's own log is no part of the case.
    if (!f.value("emptiedAtNextStart", false) || f.value("zninfosOwn", false)) continue;
    p->Add("warning", "log-file-large",
           "The log file " + StringMember(f, "path") + " is " +
               SizeText(f.value("size", uint64_t{0})) +
               ", above 1 MiB: the next start empties it: attach it now",
           "attach it to the case before the application starts again");
  }
  // Without the `listed` test, a large current log would be reported twice: once from the folder's
  // list and once from the status. The default is written as uint64_t because value() returns the
  // type of its default, and a plain 0 would narrow the size to int.
  if (!listed && log.value("emptiedAtNextStart", false))
    p->Add("warning", "log-file-large",
           "The log file " + path + " is " + SizeText(file.value("size", uint64_t{0})) +
               ", above 1 MiB: the next start empties it: attach it now",
           "attach it to the case before the application starts again");

  // The contains() test keeps a report without a trace level from being read as level 0. The
  // console note is an alternative to this one: with logging off, where the lines would go does
  // not matter.
  if (config.contains("traceLevel") && config.value("traceLevel", 0) < 1)
    p->Add("note", "logging-off", "Logging is off: only forced lines are written",
           "\"zninfo set gpu.trace_all\", then start the application again");
  else if (config.value("console", false))
    p->Add("note", "console-log",
           "Log lines go to a console window: the log file gets none of them",
           "\"zninfo unset gpu.console\" to have them in the file");
}

// The PCI vendor behind an OpenGL context's vendor and renderer texts, as
// the drivers name themselves (Mesa's renderers carry the hardware's maker);
// 0 where the texts name none that a PCI ID could be checked against.
uint32_t GlVendorId(const std::string& vendorText, const std::string& rendererText) {
  // The vendor is also kept apart from the joined text because "amd" and "ati " count only at its
  // very start; as short as they are, they could turn up inside other words of a renderer's name.
  const std::string vendor = Lower(vendorText), text = vendor + " " + Lower(rendererText);
  // The first match decides. For example, the renderer "Mesa Intel(R) UHD Graphics" holds neither
  // name tested here and goes on to give 0x8086 from the next test.
  if (text.find("nvidia") != std::string::npos || text.find("nouveau") != std::string::npos)
    return 0x10DE;
  if (text.find("intel") != std::string::npos) return 0x8086;
  if (text.find("radeon") != std::string::npos || vendor.rfind("amd", 0) == 0 ||
      vendor.rfind("ati ", 0) == 0 || text.find("advanced micro devices") != std::string::npos)
    return 0x1002;
  // AdapterProblems takes this 0 as "cannot tell" and reports nothing, rather than accuse an
  // adapter on a guess.
  return 0;
}

// The adapters that draw with hardware and whose vendor is known, from
// DXGI or /sys/class/drm.
std::vector<const Json*> HardwareAdapters(const Json& adapters) {
  // Holds pointers into `adapters`, not copies, so they are good only while that JSON lives and is
  // not changed.
  std::vector<const Json*> hardware;
  if (!adapters.value("listed", false)) return hardware;
  for (const Json& a : Member(adapters, "adapters"))
    if (!a.value("software", false) && !StringMember(a, "vendorId").empty()) hardware.push_back(&a);
  return hardware;
}

// What draws is the OpenGL context's renderer; the adapter list says what
// the system names. Where they disagree, one of them is not the machine's
// graphics hardware (Wine's stand-in adapter, or an application that does
// not reach the card's driver).
void AdapterProblems(const Json& adapters, const Json& gpu, Problems* p) {
  const std::string renderer = StringMember(gpu, "renderer");
  const std::vector<const Json*> hardware = HardwareAdapters(adapters);
  // A comparison needs both sides: without a renderer text or a known hardware adapter there is
  // nothing to disagree.
  if (renderer.empty() || hardware.empty()) return;
  const bool software = IsSoftwareRenderer(renderer);
  // A software renderer gets 0 because it belongs to no PCI vendor. The next line then has to tell
  // this 0 from that of an unrecognised hardware vendor, which ends the check.
  const uint32_t drawer = software ? 0 : GlVendorId(StringMember(gpu, "vendor"), renderer);
  if (!software && drawer == 0) return;
  std::string names;
  // One matching adapter is enough to end without a problem. With adapters 0x8086 and 0x10DE and
  // an NVIDIA renderer, the first is added to `names`, the second matches, and the function
  // returns. Only when none matches does `names` hold the full list for the message. strtoul with
  // base 16 reads the ID with or without "0x".
  for (const Json* a : hardware) {
    const uint32_t id =
        static_cast<uint32_t>(strtoul(StringMember(*a, "vendorId").c_str(), nullptr, 16));
    if (id == drawer) return;  // 0 for a software renderer: none is its
    names += (names.empty() ? "\"" : ", \"") + StringMember(*a, "name") + "\"";
  }
  const bool standIn = Member(adapters, "standIn").is_string();
  const std::string source = StringMember(adapters, "source");
  const std::string drawerName = software ? "" : PciVendorName(drawer);
  p->Add("warning", "adapter-mismatch",
         source + " names " + (hardware.size() == 1 ? "the adapter " : "the adapters ") + names +
             (software ? ", but the OpenGL renderer \"" + renderer + "\" draws in software"
                       : ", but the OpenGL renderer \"" + renderer + "\" is " + drawerName + "'s") +
             (standIn ? ": the adapter is Wine's stand-in, not the machine's hardware"
                      : ": the application's OpenGL does not draw on that adapter"),
         standIn ? "go by the GPU section's driver texts: they say what draws"
                 : "check which adapter the application is given (on a machine with two, the "
                   "graphics driver's settings choose it) and that its vendor's driver is "
                   "installed");
}

}  // namespace

bool IsSoftwareRenderer(const std::string& renderer) {
  // The names below must be in lower case, since they are looked for in lowered text. They match
  // anywhere in it, so "llvmpipe (LLVM, 256 bits)" counts; an empty renderer does not.
  const std::string text = Lower(renderer);
  for (const char* name : {"llvmpipe", "softpipe", "gdi generic", "microsoft basic render driver"})
    if (text.find(name) != std::string::npos) return true;
  return false;
}

Json ProblemsJson(const Json& report) {
  Problems p;
  const Json& status = Member(report, "status");
  const Json& maker = Member(status, "makerFolder");
  // A missing folder is reported only on an explicit false. The write check is then skipped, as it
  // would blame the same cause a second time; the settings and log checks below still run.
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
  // The context error is looked at only when the renderer is not a software one. The adapter check
  // below runs in either case, so a software renderer on a machine with a known hardware adapter
  // can give two warnings.
  if (IsSoftwareRenderer(renderer))
    p.Add("warning", "software-renderer",
          "The OpenGL renderer \"" + renderer +
              "\" draws in software: there is no hardware acceleration",
          "install the graphics vendor's driver; in a virtual machine or a remote session, "
          "enable its 3D acceleration");
  else if (!StringMember(gpu, "error").empty())
    p.Add("note", "no-gl-context",
          "The GPU section has no driver texts: " + StringMember(gpu, "error"));
  AdapterProblems(Member(report, "adapters"), gpu, &p);

  Json sorted = p.list;
  // The sort has to be stable: warning A, error B, note C, error D must come out as B, D, A, C.
  // std::sort could swap B and D.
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
    // Two blanks, the severity padded to eight and one blank make 11 columns, the same as the
    // indent of the fix line below. That fits the 16 bytes, and snprintf cuts off a longer
    // severity instead of overrunning them.
    snprintf(label, sizeof(label), "  %-8s ", severity.c_str());
    t += label + Visible(StringMember(problem, "text")) + "\n";
    // Indexing a const JSON object requires the key to be there, so a list made by hand must give
    // each entry a "fix", even if it is null.
    if (problem["fix"].is_string())
      t += "           fix: " + Visible(StringMember(problem, "fix")) + "\n";
  }
  return t;
}

}  // namespace zn::zninfo
