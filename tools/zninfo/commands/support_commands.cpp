// support_commands.cpp - the support desk's workflow: switch logging on,
// reproduce, send one report.

#include "zninfo/commands/support_commands.h"

#include <CLI/CLI.hpp>

#include <stdint.h>

#include <chrono>
#include <functional>
#include <memory>

#include "log/log_file.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library.h"
#include "zninfo/logs/log_files.h"
#include "zninfo/machine/system_info.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/redact.h"
#include "zninfo/report/report.h"
#include "zninfo/settings/settings_edit.h"
#include "zninfo/settings/settings_state.h"
#include "zninfo/settings/settings_store.h"

namespace zn::zninfo {
namespace {

#ifdef _WIN32
constexpr char kNativeLineEnd[] = "\r\n";
#else
constexpr char kNativeLineEnd[] = "\n";
#endif

constexpr size_t kReportTailLines = 200;
constexpr size_t kFollowStartLines = 10;

// What the library reads where there is no settings file: nothing.
const std::string kNoFile;

// What the library does at its next load with a file of `bytes`, as the
// members "nextLoad", "outcome" and "warningCount".
void AddNextLoad(const std::string& bytes, Json* j) {
  const SettingsAnalysis analysis = AnalyzeSettingsBytes(bytes);
  Json check;
  AddSettingsJson(analysis.state == SettingsState::kRead ? analysis : AnalyzeSettingsBytes(""),
                  true, &check);
  (*j)["nextLoad"] = std::string("At the next load: ") +
                     (analysis.state == SettingsState::kRead
                          ? ""
                          : "the library reads nothing from the file, so every setting is off: ") +
                     OutcomeText(check["outcome"]);
  (*j)["outcome"] = check["outcome"];
  (*j)["warningCount"] = check["warningCount"];
}

// What was done to the file, and what the library makes of `bytes` (the
// file as it now is) at its next load; `bytes` null when nothing was done.
Report EditReport(const char* command, const std::string& path, const std::string& status,
                  const std::string& message, const std::string* bytes) {
  Report report;
  Json& j = report.json;
  j = {{"command", command}, {"file", path}, {"status", status}, {"message", message}};
  if (bytes == nullptr) {
    j["error"] = message;
    report.exitStatus = kExitFailed;
    return report;
  }
  AddNextLoad(*bytes, &j);
  return report;
}

// Refused, but still said: what the file, as it stays, does at the next load.
Report RefusedReport(const char* command, const std::string& path, const std::string& why,
                     const std::string& bytes) {
  Report report = EditReport(command, path, "refused", why + "; " + path + " is unchanged", &bytes);
  report.json["error"] =
      report.json["message"].get<std::string>() + "\n" + report.json["nextLoad"].get<std::string>();
  report.exitStatus = kExitFailed;
  return report;
}

// An edit of the settings file under its lock (EditUnderLock: of two
// editors at once, each sees the other's edit). A maker folder that the edit
// made, or that an emptied file leaves empty, goes again: the round trip of
// "set" and "unset" leaves what was there. A read-only file is changed only
// with `force`, and stays read-only.
Report EditSettings(const SupportPaths& paths, const char* command, bool force,
                    const std::function<Edit(const FileRead& before)>& edit,
                    size_t limit = settings::kMaxSettingsFileSize) {
  const std::string& path = paths.settingsFile;
  if (path.empty())
    return EditReport(command, "", "failed",
                      "the settings file's path does not fit in 1023 characters", nullptr);
  // A folder of that name is what "check" calls it, not a file that cannot be opened.
  const SettingsAnalysis found = InspectSettingsFile(path);
  if (found.reason == NotReadReason::kFolder)
    return RefusedReport(command, path, "the library reads nothing from it: " + found.why, "");

  const bool folderExisted = platform::PathExists(paths.makerFolder.c_str());
  if (!folderExisted) {
    const StoreResult folder = MakeFolderIfMissing(paths.makerFolder);
    if (!folder.ok) return EditReport(command, path, "failed", folder.why, nullptr);
  }
  Edit result;
  const LockedEdit done = EditUnderLock(path, limit, [&](const FileRead& before) {
    result = edit(before);
    return Change{result.status == EditStatus::kChanged, result.bytes, force};
  });
  const bool existed = done.before.state != FileState::kMissing;
  Report report;
  switch (done.failed) {
    case LockedEdit::Failed::kLock:
      report =
          EditReport(command, path, "failed", done.why + "; " + path + " is unchanged", nullptr);
      break;
    case LockedEdit::Failed::kRead:
      report = EditReport(command, path, "failed", done.why, nullptr);
      break;
    case LockedEdit::Failed::kReadOnly:
      report = RefusedReport(
          command, path, done.why + " (--force changes it all the same, and it stays read-only)",
          done.before.bytes);
      break;
    case LockedEdit::Failed::kStore:
      report = EditReport(command, path, "failed",
                          done.why + "; " + path + (existed ? " is unchanged" : " was not made"),
                          nullptr);
      break;
    case LockedEdit::Failed::kNothing:
      if (result.status == EditStatus::kRefused)
        report = RefusedReport(command, path, result.message, done.before.bytes);
      else if (result.status == EditStatus::kUnchanged)
        report = EditReport(command, path, "unchanged", result.message, &done.before.bytes);
      else
        report = EditReport(
            command, path, "changed",
            result.message + (done.removed ? "; the file is empty now, so it is removed" : ""),
            &result.bytes);
      if (result.status == EditStatus::kChanged && !result.removedLines.empty())
        report.json["removedLines"] = result.removedLines;
      break;
  }
  // Only a folder that holds nothing goes, in one step: whatever else is in
  // it (a log folder, another file) was not made by this edit.
  if ((done.removed || !folderExisted) &&
      platform::RemoveEmptyFolder(paths.makerFolder.c_str(), nullptr) && done.removed)
    report.json["message"] = report.json["message"].get<std::string>() +
                             ", and so is the maker folder, which held nothing else";
  return report;
}

// The log file of `index` (null: the current instance's); false, with the
// reason, when the library would refuse that index.
bool LogFileFor(const SupportPaths& paths, const std::string* index, std::string* path,
                std::string* why) {
  const std::string chosen = index != nullptr ? *index : paths.index;
  const log::IndexCheck check = log::CheckInstanceIndex(chosen.c_str(), paths.logFolder.c_str());
  if (check.refusal != log::IndexRefusal::kNone) {
    char reason[256];
    log::DescribeIndexCheck(check, reason, sizeof(reason));
    *why = "the library refuses the instance index \"" + chosen + "\": it " + reason;
    return false;
  }
  *path = paths.logFolder + platform::kPathSeparator + "gpu-" + chosen + ".txt";
  return true;
}

Json LogFilesOf(const SupportPaths& paths, bool* failed) {
  std::vector<LogFileInfo> files;
  std::string why;
  const bool listed = ListLogFiles(paths.logFolder, &files, &why);
  const bool missing = !listed && !platform::PathExists(paths.logFolder.c_str());
  if (missing) why = "it does not exist yet: the first log line makes it";
  *failed = !listed && !missing;
  return LogFilesJson(paths.logFolder, listed, why, files, "gpu-" + paths.index + ".txt");
}

// `lines` 0: the whole file. `shown` (if not null) gets the bytes of the
// lines. A cut first line (the end of one longer than any the library
// writes) is shown after kCutLineMark, in the bytes and in the lines.
Json TailOf(const std::string& path, size_t lines, std::string* shown = nullptr) {
  LogTail tail = ReadLogTail(path, lines);
  std::vector<std::string> last = LastLines(tail.bytes, lines == 0 ? SIZE_MAX : lines);
  if (tail.cut && !last.empty()) last.front().insert(0, kCutLineMark);
  Json json = LogTailJson(path, tail.exists, tail.read ? std::string() : tail.why, last, lines);
  json["firstLineCut"] = tail.cut;
  if (shown != nullptr) *shown = (tail.cut ? kCutLineMark : "") + std::move(tail.bytes);
  return json;
}

std::string Now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return UtcText(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// A section that its builder could not make says why instead.
std::string SectionText(const Json& section, std::string (*render)(const Json&)) {
  if (section.is_object() && section.contains("error"))
    return "  not available: " + StringMember(section, "error") + "\n";
  return render(section);
}

// The report as text: the headline, then each section in its own words.
std::string ReportText(const Json& r) {
  const Json& headline = r["headline"];
  std::string t = "znutils support report, " + StringMember(headline, "generated") + "\n\n";
  for (const Json& line : headline["lines"])
    t += (line.value("warning", false) ? "  ! " : "    ") + StringMember(line, "text") + "\n";
  const std::pair<const char*, std::string (*)(const Json&)> sections[] = {
      {"problems", ProblemsText}, {"status", StatusText},       {"check", CheckText},
      {"gpu", GpuText},           {"adapters", AdaptersText},   {"displays", DisplaysText},
      {"system", SystemText},     {"library", LibraryFileText}, {"logFiles", LogFilesText},
      {"logTail", LogTailText}};
  for (const auto& [key, render] : sections) {
    for (const SectionName& name : ReportSections())
      if (std::string(name.key) == key) t += "\n== " + std::string(name.title) + " ==\n\n";
    if (r.contains(key)) t += SectionText(r[key], render);
  }
  t += "\n== " + std::string(ReportSections().back().title) + " ==\n\n";
  if (r["notices"].empty()) t += "  none\n";
  for (const Json& notice : r["notices"]) t += "  " + Visible(notice.get<std::string>()) + "\n";
  return t;
}

// A text option that tells "not given" from "given empty": INDEX "" is the
// log file of an unset zn_index.
struct IndexArgument {
  std::string value;
  CLI::Option* option = nullptr;
  const std::string* Get() const {
    return option != nullptr && option->count() > 0 ? &value : nullptr;
  }
};

void AddEditCommands(CommandList* commands) {
  commands->push_back({"init",
                       "makes the maker folder and a commented settings file that lists every "
                       "key, with logging off (never overwrites one)",
                       nullptr, [](Library*) { return BuildInitReport(LibraryPaths()); }, EditText,
                       false});

  struct SetArguments {
    std::string key, value;
    bool force = false;
  };
  auto set = std::make_shared<SetArguments>();
  commands->push_back(
      {"set", "adds KEY (with VALUE) to the settings file, or changes its value",
       [set](CLI::App& command) {
         command.add_option("KEY", set->key, "a settings key, such as gpu.trace_all")->required();
         command.add_option("VALUE", set->value, "its value (only gpu.version reads one)");
         command.add_flag("--force", set->force,
                          "write a key the library does not know, or a value it ignores, or "
                          "change a read-only settings file");
       },
       [set](Library*) { return BuildSetReport(LibraryPaths(), set->key, set->value, set->force); },
       EditText, false});

  auto unset = std::make_shared<SetArguments>();
  commands->push_back(
      {"unset", "removes every line that sets KEY from the settings file",
       [unset](CLI::App& command) {
         command.add_option("KEY", unset->key, "a settings key, such as gpu.trace_all")->required();
         command.add_flag("--force", unset->force,
                          "accept a key the library does not know, or change a "
                          "read-only settings file");
       },
       [unset](Library*) { return BuildUnsetReport(LibraryPaths(), unset->key, unset->force); },
       EditText, false});

  auto fixForce = std::make_shared<bool>(false);
  commands->push_back({"fix",
                       "saves the settings file so that the library can read it: removes a "
                       "byte-order mark, or converts UTF-16 to UTF-8, every line kept",
                       [fixForce](CLI::App& command) {
                         command.add_flag("--force", *fixForce, "change a read-only settings file");
                       },
                       [fixForce](Library*) { return BuildFixReport(LibraryPaths(), *fixForce); },
                       EditText, false});
}

void AddLogCommand(CommandList* commands) {
  struct LogArguments {
    CLI::App* show = nullptr;
    CLI::App* follow = nullptr;
    IndexArgument showIndex, followIndex;
    // Taken as text, so that 0, a sign or an overflow is refused with a
    // reason rather than read as some other count.
    IndexArgument tail;
    std::string shown;            // the bytes "log show" prints
    CLI::Option* json = nullptr;  // zninfo's own --json
  };
  auto args = std::make_shared<LogArguments>();
  Command log{
      "log",
      "the log files: size, last write, whether a process holds one, whether the next start "
      "empties it",
      [args](CLI::App& command) {
        command.require_subcommand(0, 1);
        args->json = command.get_parent()->get_option("--json");
        args->show = command.add_subcommand("show", "a log file, or its last lines");
        args->show->fallthrough();
        args->showIndex.option = args->show->add_option(
            "INDEX", args->showIndex.value, "the instance index (default: the current zn_index)");
        args->tail.option = args->show->add_option("--tail", args->tail.value,
                                                   "only the last N lines (N at least 1)");
        args->follow = command.add_subcommand(
            "follow", "the last lines, then each line as it is written, until interrupted");
        args->follow->fallthrough();
        args->followIndex.option = args->follow->add_option(
            "INDEX", args->followIndex.value, "the instance index (default: the current zn_index)");
      },
      [args](Library*) {
        if (args->show->parsed())
          return BuildLogShowReport(LibraryPaths(), args->showIndex.Get(), args->tail.Get(),
                                    &args->shown);
        return BuildLogListReport(LibraryPaths());
      },
      // The file's own bytes, so that "zninfo log show > saved.txt" saves the
      // file; the library's notices are left out of it.
      [args](const Json& report) {
        return args->show->parsed() ? args->shown : LogFilesText(report);
      },
      false};
  log.showsNotices = true;
  log.stream = [args](Library*, Streams* streams) -> std::optional<int> {
    if (args->show->parsed()) {
      // The whole file as text is its bytes, copied as they are read; what
      // cannot be copied is said by the report, as under --json.
      if (args->tail.Get() != nullptr || args->json->count() > 0) return std::nullopt;
      std::string path, why;
      if (!LogFileFor(LibraryPaths(), args->showIndex.Get(), &path, &why)) return std::nullopt;
      bool exists = false, copied = false;
      const bool done = CopyLogFile(
          path,
          [&](const std::string& bytes) {
            copied = true;
            streams->Write(bytes);
          },
          &exists, &why);
      if (done) return kExitOk;
      if (!copied) return std::nullopt;
      streams->Write("zninfo log: " + path + ": cannot be read: " + why + "\n", true);
      return kExitFailed;
    }
    if (!args->follow->parsed()) return std::nullopt;
    std::string path, why;
    if (!LogFileFor(LibraryPaths(), args->followIndex.Get(), &path, &why)) {
      streams->Write("zninfo log follow: " + why + "\n", true);
      return kExitFailed;
    }
    streams->Write("following " + path + " (Ctrl+C stops)\n", true);
    // The file's bytes, as "log show" prints them: "log follow > copy.txt"
    // copies what it follows.
    FollowLogFile(
        path, kFollowStartLines, [streams](const std::string& bytes) { streams->Write(bytes); },
        [streams](const std::string& notice) {
          streams->Write("zninfo log follow: " + notice + "\n", true);
        },
        [] { return true; });
    return kExitOk;
  };
  commands->push_back(std::move(log));
}

void AddReportCommand(CommandList* commands) {
  auto html = std::make_shared<std::string>();
  auto redact = std::make_shared<bool>(false);
  commands->push_back(
      {"report",
       "one report to attach to a support case: headline, problems found, status, settings "
       "check, GPU, adapters, displays, system, library file, log files, the end of the log",
       [html, redact](CLI::App& command) {
         command.add_option("--html", *html,
                            "also write the report as one self-contained page to FILE");
         command.add_flag("--redact", *redact,
                          "replace the user's name, the machine's name and the profile folder "
                          "by placeholders, for a public ticket");
       },
       [html, redact](Library* library) {
         return BuildSupportReport(*library, LibraryPaths(), *html, *redact);
       },
       [](const Json& report) {
         return ReportText(report) + (report.contains("page")
                                          ? "\nThe page: " + StringMember(report, "page") + "\n"
                                          : std::string());
       },
       true, nullptr, true});
}

}  // namespace

std::string EditText(const Json& r) {
  std::string t = Visible(r.value("file", "")) + ": " + r.value("message", "") + "\n";
  if (!r.contains("nextLoad")) return t;
  t += r["nextLoad"].get<std::string>() + "\n";
  const size_t warnings = r.value("warningCount", size_t{0});
  if (warnings != 0)
    t += std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
         ": \"zninfo check\" explains " + (warnings == 1 ? "it" : "them") + ".\n";
  return t;
}

Report BuildInitReport(const SupportPaths& paths) {
  const std::string& path = paths.settingsFile;
  if (path.empty())
    return EditReport("init", "", "failed",
                      "the settings file's path does not fit in 1023 characters", nullptr);
  if (platform::PathExists(path.c_str())) {
    // "set" and "unset" change only a file that the library reads.
    const SettingsAnalysis found = InspectSettingsFile(path);
    return EditReport("init", path, "refused",
                      path + " already exists and is left as it is; " +
                          (found.state == SettingsState::kNotRead
                               ? "the library reads nothing from it: " + found.why
                               : "\"zninfo set\" and \"zninfo unset\" change it"),
                      nullptr);
  }
  const bool folderExisted = platform::PathExists(paths.makerFolder.c_str());
  const StoreResult folder = MakeFolderIfMissing(paths.makerFolder);
  if (!folder.ok) return EditReport("init", path, "failed", folder.why, nullptr);
  const std::string text = InitialSettingsText(kNativeLineEnd);
  const StoreResult stored = StoreFile(path, text, false);
  if (!stored.ok) {
    if (!folderExisted) platform::RemoveEmptyFolder(paths.makerFolder.c_str(), nullptr);
    return EditReport("init", path, "failed", stored.why + "; " + path + " was not made", nullptr);
  }
  return EditReport("init", path, "created", "made, with every key listed and commented out",
                    &text);
}

Report BuildSetReport(const SupportPaths& paths, const std::string& key, const std::string& value,
                      bool force) {
  return EditSettings(paths, "set", force, [&](const FileRead& before) {
    return SetSetting(before.bytes, key, value, force, kNativeLineEnd);
  });
}

Report BuildUnsetReport(const SupportPaths& paths, const std::string& key, bool force) {
  // A link that names nothing (or loops) is no missing file: the edit says
  // what is wrong with it.
  if (!paths.settingsFile.empty() && !platform::PathExists(paths.settingsFile.c_str()) &&
      !platform::IsLink(paths.settingsFile.c_str()))
    return EditReport("unset", paths.settingsFile, "unchanged",
                      "there is no settings file, so no line sets " + key, &kNoFile);
  return EditSettings(paths, "unset", force, [&](const FileRead& before) {
    if (before.state == FileState::kMissing)
      return Edit{EditStatus::kUnchanged, {}, "there is no settings file, so no line sets " + key};
    return UnsetSetting(before.bytes, key, force);
  });
}

Report BuildFixReport(const SupportPaths& paths, bool force) {
  const std::string kNothing = "there is no settings file, so there is nothing to fix";
  if (!paths.settingsFile.empty() && !platform::PathExists(paths.settingsFile.c_str()))
    return EditReport("fix", paths.settingsFile, "unchanged", kNothing, &kNoFile);
  return EditSettings(
      paths, "fix", force,
      [&](const FileRead& before) {
        if (before.state == FileState::kMissing) return Edit{EditStatus::kUnchanged, {}, kNothing};
        return FixEncoding(before.bytes);
      },
      kMaxFixableFileSize);
}

Report BuildLogListReport(const SupportPaths& paths) {
  Report report;
  bool failed = false;
  report.json = LogFilesOf(paths, &failed);
  if (failed) report.exitStatus = kExitFailed;
  return report;
}

Report BuildLogShowReport(const SupportPaths& paths, const std::string* index,
                          const std::string* tail, std::string* shown) {
  Report report;
  std::string path, why;
  size_t count = 0;
  if (tail != nullptr && !ParseLineCount(*tail, &count, &why)) {
    report.json = {{"file", nullptr}, {"error", why}};
    report.exitStatus = kExitFailed;
    return report;
  }
  if (!LogFileFor(paths, index, &path, &why)) {
    report.json = {{"file", nullptr}, {"error", why}};
    report.exitStatus = kExitFailed;
    return report;
  }
  report.json = TailOf(path, count, shown);
  if (!report.json["exists"].get<bool>())
    report.json["error"] = path + ": no such log file";
  else if (report.json["readProblem"].is_string())
    report.json["error"] =
        path + ": cannot be read: " + report.json["readProblem"].get<std::string>();
  if (report.json.contains("error")) report.exitStatus = kExitFailed;
  return report;
}

Report BuildSupportReport(Library& library, const SupportPaths& paths, const std::string& htmlFile,
                          bool redact) {
  ReportParts parts;
  parts.generated = Now();
  // Everything about the application's log files is read before the library
  // is asked anything that could log (the GPU section hands it driver texts),
  // although the library in zninfo logs to a file of zninfo's own.
  parts.status = BuildStatusReport(library).json;
  parts.check = BuildCheckReport("").json;
  if (parts.check.contains("outcome"))
    parts.check["nextLoad"] = "At the next load: " + OutcomeText(parts.check["outcome"]);
  bool failed = false;
  parts.logFiles = LogFilesOf(paths, &failed);
  parts.logTail = TailOf(parts.status["log"]["file"].value("path", ""), kReportTailLines);
  parts.system = SystemJson(GatherSystemFacts());
  MoveMachineFacts(&parts.status, &parts);  // into parts.system, among others
  parts.gpu = BuildGpuReport(library, {}).json;
  for (std::string& notice : library.TakeNotices()) parts.notices.push_back(std::move(notice));

  Report report;
  report.json = BuildReportJson(parts);
  if (!htmlFile.empty()) report.json["page"] = htmlFile;
  if (redact) {
    const Identity who = SystemMachineQuery().Who();
    RedactReport(who, &report.json);
    report.redaction = std::make_shared<const Redaction>(RedactionFor(who));
  }
  if (!htmlFile.empty()) {
    // The page is zninfo's own new file wherever it goes, written to the
    // name given and never through a link that someone else put there.
    const std::string page = ReportHtml(report.json, ReportText(report.json));
    const StoreResult stored =
        StoreFile(htmlFile, report.redaction ? RedactHtml(page, *report.redaction) : page, true,
                  Links::kRefuse);
    if (!stored.ok) {
      report.json["error"] = "cannot write the page " + htmlFile + ": " + stored.why;
      report.exitStatus = kExitFailed;
    }
  }
  return report;
}

void AddSupportCommands(CommandList* commands) {
  AddEditCommands(commands);
  AddLogCommand(commands);
  AddReportCommand(commands);
}

}  // namespace zn::zninfo
