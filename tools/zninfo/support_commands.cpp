// support_commands.cpp - the support desk's workflow: switch logging on,
// reproduce, send one report.

#include "zninfo/support_commands.h"

#include <stdint.h>

#include "log/log_file.h"
#include "settings/settings_file.h"
#include "zninfo/settings_edit.h"
#include "zninfo/settings_store.h"

namespace zn::zninfo {
namespace {

#ifdef _WIN32
// Carries out the support commands: makes and edits the settings file, lists, shows and follows
// log files, and prints or stores the report. An edit is worked out in memory from the bytes just
// read and is stored only when it changes something; the editing commands end in Finish, which
// words the result and picks the exit status. The log show and follow commands first turn an index
// into a path through the library's own check. All output goes through the callbacks in
// SupportOutput, and nothing is kept between calls, so the paths and the output must be filled in
// beforehand.
constexpr char kNativeLineEnd[] = "\r\n";
#else
constexpr char kNativeLineEnd[] = "\n";
#endif

constexpr int kOk = 0;
// Covers refusals as well as failures: a script sees the same exit status for both and tells them
// apart by the "status" field of the JSON.
constexpr int kFailed = 2;

// A log file may grow past its limit within one long session; more than this
// is not a log file that zninfo should hold in memory whole.
constexpr size_t kLargestLogRead = size_t{256} * 1024 * 1024;

// Finish compares these words to choose the exit status, so a new spelling of "changed" or
// "unchanged" here must be made there too, or a successful edit would count as failed.
const char* StatusName(EditStatus status) {
  switch (status) {
    case EditStatus::kChanged:
      return "changed";
    case EditStatus::kUnchanged:
      return "unchanged";
    case EditStatus::kRefused:
      return "refused";
  }
  // Reached only by a value outside the enumerators, which then counts as a failure.
  return "refused";
}

ReportJson OutcomeJson(const SettingsOutcome& o) {
  return {{"traceLevel", o.traceLevel},
          {"console", o.console},
          {"fps", o.fps},
          {"gpuVersion", o.gpuVersion},
          {"disableFenceSync", o.disableFenceSync}};
}

void PrintJson(const SupportOutput& out, const ReportJson& json) { out.print(json.dump(2) + "\n"); }

// The result of an editing command: what was done to which file, and what
// the library makes of the file at its next load.
int Finish(const SupportOutput& out, const char* command, const std::string& path,
           const std::string& status, const std::string& message, const std::string* bytes) {
  // Any word other than these three means failure, so a new successful status has to be added
  // here.
  const bool ok = status == "changed" || status == "unchanged" || status == "created";
  CheckReport check;
  // `bytes` is what the file holds once the command is done, not what it held before. Null means
  // there is nothing to say about the next load, and those parts are left out.
  if (bytes != nullptr) check = CheckSettings(*bytes);
  if (out.json) {
    ReportJson json = {{"command", command},
                       {"file", JsonSafeText(path)},
                       {"status", status},
                       {"message", JsonSafeText(message)}};
    if (bytes != nullptr) {
      json["nextLoad"] = JsonSafeText(out.describeNextLoad(check));
      json["outcome"] = OutcomeJson(check.outcome);
      json["warningCount"] = check.WarningCount();
    }
    // With --json a failure is printed here as well, on the same output as a success, so the
    // reader finds one object either way. Only the text form sends failures to printError.
    PrintJson(out, json);
  } else if (!ok) {
    out.printError("zninfo " + std::string(command) + ": " + message + "\n");
  } else {
    std::string text = path + ": " + message + "\n";
    if (bytes != nullptr) {
      text += out.describeNextLoad(check) + "\n";
      // One warning reads "1 warning: "zninfo check" explains it."; three read "3 warnings:
      // "zninfo check" explains them."
      const size_t warnings = check.WarningCount();
      if (warnings != 0)
        text += std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
                ": \"zninfo check\" explains " + (warnings == 1 ? "it" : "them") + ".\n";
    }
    out.print(text);
  }
  return ok ? kOk : kFailed;
}

// The settings file as it is now; false (having said why) when it cannot be read.
bool ReadSettings(const SupportPaths& paths, const SupportOutput& out, const char* command,
                  FileRead* read) {
  *read = ReadSmallFile(paths.settingsFile, settings::kMaxSettingsFileSize);
  // A missing file also passes, because "set" can start from nothing. Callers that need the file
  // to exist must look at `state` themselves, as RunUnset does.
  if (read->state != FileState::kUnreadable) return true;
  Finish(out, command, paths.settingsFile, "failed",
         "cannot read " + paths.settingsFile + ": " + read->why, nullptr);
  return false;
}

// Takes an edit from decision to disk. The order matters: refused and unchanged edits return
// before anything is touched, and the folder is made before the file that goes into it.
int Apply(const SupportPaths& paths, const SupportOutput& out, const char* command,
          const FileRead& before, const Edit& edit) {
  if (edit.status == EditStatus::kRefused)
    return Finish(out, command, paths.settingsFile, StatusName(edit.status),
                  edit.message + "; " + paths.settingsFile + " is unchanged", nullptr);
  // Nothing was stored, so the next load is described from the bytes that were read.
  if (edit.status == EditStatus::kUnchanged)
    return Finish(out, command, paths.settingsFile, StatusName(edit.status), edit.message,
                  &before.bytes);
  // Only a missing file can mean a missing folder; a file that was read already has one.
  if (before.state == FileState::kMissing) {
    const StoreResult folder = MakeFolderIfMissing(paths.makerFolder);
    if (!folder.ok) return Finish(out, command, paths.settingsFile, "failed", folder.why, nullptr);
  }
  const StoreResult stored =
      StoreFile(paths.settingsFile, edit.bytes, before.state != FileState::kMissing);
  if (!stored.ok)
    return Finish(out, command, paths.settingsFile, "failed",
                  stored.why + "; " + paths.settingsFile +
                      (before.state == FileState::kMissing ? " was not made" : " is unchanged"),
                  nullptr);
  return Finish(out, command, paths.settingsFile, StatusName(edit.status), edit.message,
                &edit.bytes);
}

// The log file of `index` (the current one when null); false, having said
// why, when the library would refuse the index.
bool LogFileFor(const SupportPaths& paths, const SupportOutput& out, const char* command,
                const std::string* index, std::string* path) {
  // An index from the command line goes through the same library check as the current one before
  // it becomes part of a file name. An accepted "3" gives "gpu-3.txt" in the log folder.
  const std::string chosen = index != nullptr ? *index : paths.index;
  const log::IndexCheck check = log::CheckInstanceIndex(chosen.c_str(), paths.logFolder.c_str());
  if (check.refusal != log::IndexRefusal::kNone) {
    // The description is written to follow the word "it" in the message below.
    char why[256];
    log::DescribeIndexCheck(check, why, sizeof(why));
    Finish(out, command, chosen, "failed",
           "the library refuses the instance index \"" + JsonSafeText(chosen) + "\": it " + why,
           nullptr);
    return false;
  }
  *path = paths.logFolder + platform::kPathSeparator + "gpu-" + chosen + ".txt";
  return true;
}

}  // namespace

int RunInit(const SupportPaths& paths, const SupportOutput& out) {
  // An existing file ends the command with status "refused" and exit status 2, so running init
  // twice does not replace a user's settings.
  if (platform::PathExists(paths.settingsFile.c_str()))
    return Finish(out, "init", paths.settingsFile, "refused",
                  paths.settingsFile +
                      " already exists and is left as it is; \"zninfo set\" and \"zninfo "
                      "unset\" change it",
                  nullptr);
  const StoreResult folder = MakeFolderIfMissing(paths.makerFolder);
  if (!folder.ok) return Finish(out, "init", paths.settingsFile, "failed", folder.why, nullptr);
  const std::string text = InitialSettingsText(kNativeLineEnd);
  const StoreResult stored = StoreFile(paths.settingsFile, text, false);
  if (!stored.ok)
    return Finish(out, "init", paths.settingsFile, "failed",
                  stored.why + "; " + paths.settingsFile + " was not made", nullptr);
  // Passing the new text makes the message also say what the library would do with the freshly
  // made file.
  return Finish(out, "init", paths.settingsFile, "created",
                "made, with every key listed and commented out", &text);
}

int RunSet(const SupportPaths& paths, const SupportOutput& out, const std::string& key,
           const std::string& value, bool force) {
  FileRead before;
  if (!ReadSettings(paths, out, "set", &before)) return kFailed;
  // The edit is only computed here; Apply decides whether it reaches the disk, and makes the
  // folder and file when there were none.
  return Apply(paths, out, "set", before,
               SetSetting(before.bytes, key, value, force, kNativeLineEnd));
}

int RunUnset(const SupportPaths& paths, const SupportOutput& out, const std::string& key,
             bool force) {
  FileRead before;
  if (!ReadSettings(paths, out, "unset", &before)) return kFailed;
  // A key that no file sets is already unset, so this is a success with exit status 0, and no file
  // is made.
  if (before.state == FileState::kMissing)
    return Finish(out, "unset", paths.settingsFile, "unchanged",
                  "there is no settings file, so no line sets " + key, &before.bytes);
  return Apply(paths, out, "unset", before, UnsetSetting(before.bytes, key, force));
}

LogFacts GatherLogFacts(const SupportPaths& paths, size_t tailLines) {
  LogFacts facts;
  std::string why;
  std::vector<LogFileInfo> files;
  const bool listed = ListLogFiles(paths.logFolder, &files, &why);
  const std::string currentName = "gpu-" + paths.index + ".txt";
  // A folder that does not exist is passed as listed, which separates "not made yet" from a folder
  // that cannot be read. Only the section's text is replaced below; its JSON stays as built here.
  facts.files =
      LogFilesSection(paths.logFolder, listed || !platform::PathExists(paths.logFolder.c_str()),
                      listed ? std::string() : why, files, currentName);
  if (!listed && !platform::PathExists(paths.logFolder.c_str()))
    facts.files.text =
        "Log folder " + paths.logFolder + "\n  not made yet: the first log line makes it\n";
  facts.currentPath = paths.logFolder + platform::kPathSeparator + currentName;
  // When no listed file bears the current name, the holder fields keep their defaults and
  // currentExists stays false.
  for (const LogFileInfo& file : files) {
    if (file.name != currentName) continue;
    facts.currentExists = true;
    facts.currentHolder = file.holder;
    facts.currentHeldWhy = file.heldWhy;
  }
  const FileRead log = ReadSmallFile(facts.currentPath, kLargestLogRead);
  // A file that is there but cannot be read is passed as present with its reason; a missing one is
  // passed as absent with no reason.
  facts.tail = LogTailSection(facts.currentPath, log.state != FileState::kMissing,
                              log.state == FileState::kUnreadable ? log.why : std::string(),
                              LastLines(log.bytes, tailLines), tailLines);
  return facts;
}

int RunLogList(const SupportPaths& paths, const SupportOutput& out) {
  // Only the file list is used here, so no tail lines are asked for.
  const LogFacts facts = GatherLogFacts(paths, 0);
  if (out.json)
    PrintJson(out, facts.files.json);
  else
    out.print(facts.files.text);
  // A section without the "listed" field counts as a failure.
  return facts.files.json.value("listed", false) ? kOk : kFailed;
}

int RunLogShow(const SupportPaths& paths, const SupportOutput& out, const std::string* index,
               size_t tail) {
  std::string path;
  if (!LogFileFor(paths, out, "log show", index, &path)) return kFailed;
  const FileRead log = ReadSmallFile(path, kLargestLogRead);
  if (log.state != FileState::kRead) {
    const std::string why = log.state == FileState::kMissing ? "no such log file" : log.why;
    return Finish(out, "log show", path, "failed", path + ": " + why, nullptr);
  }
  // A `tail` of 0 becomes SIZE_MAX, so that every line counts as one of the last. The JSON section
  // below still gets the 0 that was asked for.
  const std::vector<std::string> lines = LastLines(log.bytes, tail == 0 ? SIZE_MAX : tail);
  if (out.json) {
    PrintJson(out, LogTailSection(path, true, "", lines, tail).json);
  } else {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    out.print(text);
  }
  return kOk;
}

int RunLogFollow(const SupportPaths& paths, const SupportOutput& out, const std::string* index) {
  std::string path;
  if (!LogFileFor(paths, out, "log follow", index, &path)) return kFailed;
  // Goes to the error output, like the notices below, so that the standard output carries log
  // lines alone and can be piped.
  out.printError("following " + path + " (Ctrl+C stops)\n");
  FollowLogFile(
      path, 10,
      [&](const std::string& line) {
        // With --json each log line becomes a JSON string on a line of its own, because following
        // has no known end at which one enclosing object could be closed.
        out.print(out.json ? ReportJson(JsonSafeText(line)).dump() + "\n" : line + "\n");
      },
      [&](const std::string& notice) { out.printError("zninfo log follow: " + notice + "\n"); },
      [] { return true; });
  return kOk;
}

int RunReport(const ReportParts& parts, const SupportOutput& out, const std::string& htmlFile) {
  if (!htmlFile.empty()) {
    // Stored before anything is printed: a failed write returns without a report, and the closing
    // "The page:" line names only a file that was written.
    const StoreResult stored = StoreFile(htmlFile, BuildReportHtml(parts), true);
    if (!stored.ok) {
      out.printError("zninfo report: cannot write the page " + htmlFile + ": " + stored.why + "\n");
      return kFailed;
    }
  }
  if (out.json)
    PrintJson(out, BuildReportJson(parts));
  else
    out.print(BuildReportText(parts) +
              (htmlFile.empty() ? std::string() : "\nThe page: " + htmlFile + "\n"));
  return kOk;
}

}  // namespace zn::zninfo
