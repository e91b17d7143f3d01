// edit_commands.cpp - "zninfo init", "set", "unset" and "fix": the settings
// file changed the way a person would, under its lock.

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>

#include "settings/settings_file.h"
#include "zninfo/commands/command.h"
#include "zninfo/commands/support_commands.h"
#include "zninfo/host/files.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library_paths.h"
#include "zninfo/settings/settings_edit.h"
#include "zninfo/settings/settings_fix.h"
#include "zninfo/settings/settings_state.h"
#include "zninfo/settings/settings_store.h"
#include "zninfo/settings/settings_template.h"

namespace zn::zninfo {
namespace {

// What the library reads where there is no settings file: nothing.
const std::string kNoFile;

// `why` (which may end in the system's own full stop, "Access denied.")
// and then what it means for the file, as one sentence.
std::string AndThen(std::string why, const std::string& then) {
  while (!why.empty() && why.back() == '.') why.pop_back();
  return why + "; " + then;
}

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
  Report report =
      EditReport(command, path, "refused", AndThen(why, path + " is unchanged"), &bytes);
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
  // A folder or a FIFO of that name is what "check" calls it, not a file that
  // cannot be opened.
  const SettingsAnalysis found = InspectSettingsFile(path);
  if (found.reason == NotReadReason::kFolder || found.reason == NotReadReason::kNotAFile)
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
          EditReport(command, path, "failed", AndThen(done.why, path + " is unchanged"), nullptr);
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
                          AndThen(done.why, path + (existed ? " is unchanged" : " was not made")),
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
  if ((done.removed || !folderExisted) && RemoveEmptyFolder(paths.makerFolder.c_str(), nullptr) &&
      done.removed)
    report.json["message"] = report.json["message"].get<std::string>() +
                             ", and so is the maker folder, which held nothing else";
  return report;
}

}  // namespace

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
    if (!folderExisted) RemoveEmptyFolder(paths.makerFolder.c_str(), nullptr);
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
      !IsLink(paths.settingsFile.c_str()))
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

}  // namespace zn::zninfo
