// status_command.cpp - "zninfo": what the loaded library holds and where its files are.

#include <stdio.h>
#include <string.h>

#include <filesystem>

#include "paths/log_file_name.h"
#include "paths/maker_folder.h"
#include "zninfo/commands/command.h"
#include "zninfo/host/files.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library.h"
#include "zninfo/host/library_paths.h"
#include "zninfo/logs/log_folder.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/settings/known_keys.h"
#include "zninfo/settings/settings_state.h"

namespace zn::zninfo {
namespace {

// Collects the library's configuration, files, log and system facts into one JSON object, then
// renders that object as text. BuildStatusReport takes the facts from the library's exports and
// from LibraryPaths, and lets FileJson, LogJson and SystemJson fill the members. StatusText sees
// only the JSON, so a member renamed or retyped on one side must change on the other. Facts that
// could not be learned, such as a file's size or the counter's frequency, are left out or stored
// as null, and the text side tests for that before it reads them. The support report uses both
// halves as well.
Json FileJson(const std::string& path, const char* existsName) {
  Json j = {{"path", path}};
  std::error_code error;
  const std::filesystem::path file = std::filesystem::u8path(path);
  // An empty path counts as absent without asking the file system; the overloads that take an
  // error code report trouble there instead of throwing.
  const bool exists = !path.empty() && std::filesystem::exists(file, error);
  j[existsName] = exists;
  // Only a file has a size: the MSVC runtime gives a folder one of 0.
  if (!exists || !std::filesystem::is_regular_file(file, error)) return j;
  const uintmax_t size = std::filesystem::file_size(file, error);
  // A size that cannot be read leaves the member out, which is why readers test contains("size")
  // instead of expecting 0.
  if (!error) j["size"] = static_cast<uint64_t>(size);
  return j;
}

// The instance index as the library reads it, and whether it uses it.
Json IndexJson(const std::string& logFolder) {
  Json j;
  std::string value;
  const IndexValue state = CallersInstanceIndex(&value);
  // Kept apart from "value", so that a variable set to an empty text is not mistaken for an unset
  // one.
  j["set"] = state != IndexValue::kUnset;
  if (state == IndexValue::kUnset) {
    j["used"] = false;
    j["refusal"] = nullptr;
    return j;
  }
  if (state == IndexValue::kNotUtf16) {
    // LogText recognises this case by the null value and prints: set, refused: it is not valid
    // UTF-16; treated as unset.
    j["value"] = nullptr;
    j["used"] = false;
    j["refusal"] = "is not valid UTF-16";
    return j;
  }
  j["value"] = value;
  const paths::IndexCheck check = paths::CheckInstanceIndex(value.c_str(), logFolder.c_str());
  char refusal[256];
  paths::DescribeIndexCheck(check, refusal, sizeof(refusal));
  const bool used = check.refusal == paths::IndexRefusal::kNone;
  j["used"] = used;
  // Null when the check finds nothing wrong. LogJson may still turn "used" to false afterwards, so
  // "used" false with a null refusal is a valid pair that LogText words separately.
  j["refusal"] = used ? Json(nullptr) : Json(refusal);
  return j;
}

// Joins what the configuration says about logging with what the file system allows. The log can be
// enabled and still not writable, so the two are stored as separate members.
Json LogJson(const SupportPaths& paths, const ZnConfig& config) {
  Json indexJson = IndexJson(paths.logFolder);
  // As the library does with a name that does not fit: no index.
  if (paths.index.empty()) indexJson["used"] = false;
  // Without a log folder (LibraryPaths gives none where the maker folder's
  // path does not fit) there is no log file, and none at the file system's root.
  const std::string file = LogFilePath(paths.logFolder, paths.index);

  Json fileJson = FileJson(file, "exists");
  // Has three states: false, true, and null when the probe could not tell.
  Json held = false;
  Json problem = nullptr;
  // Only an existing file is probed; a missing one keeps held false and problem null.
  if (fileJson["exists"].get<bool>()) {
    std::string why;
    const LogFileAccess access = ProbeLogFile(file, &why);
    if (access == LogFileAccess::kHeld) held = true;
    // The comma joins both assignments under the one condition, so heldUnknown exists only when
    // held is null.
    if (access == LogFileAccess::kUnknown) held = nullptr, fileJson["heldUnknown"] = why;
    if (access == LogFileAccess::kCannotOpen) problem = why;
  }
  fileJson["heldByAnotherProcess"] = held;
  fileJson["openProblem"] = problem;

  // The verdict on the place may be lowered by the two checks below but is never raised. Each acts
  // only while writable is still true, so the first problem found is the one reported.
  LogPlace place = CheckLogPlace(paths.makerFolder, paths.logFolder, file);
  // The library opens no log file whose path does not fit.
  if (file.empty() && place.writable) {
    place.writable = false;
    place.problem = "the log file's path does not fit in 1023 characters";
  }
  Json folder = FileJson(paths.logFolder, "exists");
  // The library takes any entry of the log folder's name for its folder and
  // makes none in its place: behind a file of that name it opens no log.
  std::error_code error;
  const bool isFolder =
      std::filesystem::is_directory(std::filesystem::u8path(paths.logFolder), error);
  const bool notAFolder = folder["exists"].get<bool>() && !isFolder;
  // Present only when an entry of that name exists; LogText therefore reads it with a default of
  // true.
  if (folder["exists"].get<bool>()) folder["isFolder"] = isFolder;
  if (notAFolder && place.writable) {
    place.writable = false;
    place.problem = "the log folder " + paths.logFolder +
                    " is a file, not a folder: the library makes no folder in its place and "
                    "opens no log file in it";
    // Clears the detail that came with the earlier verdict, as LogText would print it in brackets
    // after the new problem.
    place.why.clear();
  }
  Json j;
  j["enabled"] = config.traceLevel >= 1;
  j["writable"] = {{"ok", place.writable},
                   {"problem", place.writable ? Json(nullptr) : Json(place.problem)},
                   {"why", place.why.empty() ? Json(nullptr) : Json(place.why)}};
  if (notAFolder) j["writable"]["reason"] = "not-a-folder";
  // The console setting counts only while tracing is on: traceLevel 0 with console 1 gives false.
  j["toConsole"] = config.traceLevel >= 1 && config.console != 0;
  // The local objects are moved from here on, so anything derived from them, such as notAFolder,
  // must be computed above, and later steps must read through j.
  j["folder"] = std::move(folder);
  j["index"] = std::move(indexJson);
  j["file"] = std::move(fileJson);
  j["sizeLimit"] = paths::kLogFileSizeLimit;
  // Strictly above the limit: a file of exactly kLogFileSizeLimit bytes is kept. An unknown size
  // gives false.
  j["emptiedAtNextStart"] =
      j["file"].contains("size") && j["file"]["size"] > paths::kLogFileSizeLimit;
  return j;
}

// The service-pack text, which need not be NUL-terminated within its field.
std::string CsdVersion(const OSVERSIONINFOEXA& w) {
  // The length is capped at the field's size, so a text that fills the field entirely is not read
  // past its end.
  return std::string(w.szCSDVersion, strnlen(w.szCSDVersion, sizeof(w.szCSDVersion)));
}

Json SystemJson(const LibraryExports& library) {
  const OSVERSIONINFOEXA& w = *library.getWinVersion();
  Json j;
  j["windowsVersion"] = {{"major", w.dwMajorVersion},
                         {"minor", w.dwMinorVersion},
                         {"build", w.dwBuildNumber},
                         {"platformId", w.dwPlatformId},
                         {"csdVersion", CsdVersion(w)},
                         {"servicePackMajor", w.wServicePackMajor},
                         {"servicePackMinor", w.wServicePackMinor},
                         {"productType", w.wProductType}};
  int64_t frequency = 0;
  const bool known = platform::QueryCounterFrequency(&frequency);
  j["counterFrequency"] = known ? Json(frequency) : Json(nullptr);
  // As many ticks as the frequency make one second: at 10,000,000 ticks per second, 10,000,000 is
  // passed in, and 1000 ms is the exact answer. The 0 for an unknown frequency is not shown,
  // because StatusText tests counterFrequency first.
  j["oneSecondInMs"] = known ? library.perfCounterToMs(static_cast<uint64_t>(frequency)) : 0;
  return j;
}

const char* OnOff(bool flag) { return flag ? "on" : "off"; }

// Gives an empty text for a member that is missing, null or not a string, so nullable members such
// as "why" can be read without a test.
std::string StringOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Needs "size" to be present; LogText calls it only after testing for that.
std::string Size(const Json& file) { return std::to_string(file["size"].get<uint64_t>()); }

std::string LogText(const Json& log, const Json& config) {
  std::string t = "\nLog\n";
  const Json writable = log.value("writable", Json::object());
  // A log object without "writable" is taken as writable, so its absence raises no alarm in the
  // text.
  const bool canWrite = writable.value("ok", true);
  const std::string problem =
      StringOf(writable, "problem") +
      (StringOf(writable, "why").empty() ? "" : " (" + StringOf(writable, "why") + ")");
  std::string logging;
  // The first case that fits wins: a place that cannot be written is told before tracing being
  // off, because it stops forced lines too.
  if (!canWrite)
    logging = (log["enabled"].get<bool>() ? "on, but no line can be written: "
                                          : "off, and no line can be written at all, not even a "
                                            "forced one: ") +
              problem;
  else if (!log["enabled"].get<bool>())
    logging = "off: only forced lines are written";
  else if (config["console"].get<bool>())
    logging = "on, to the console instead of the log file";
  else
    logging = "on: lines go to the log file";
  t += Row("logging", logging);
  const Json& folder = log["folder"];
  t += Row("folder", Visible(folder["path"].get<std::string>()) +
                         (!folder.value("isFolder", true) ? "  (a file, not a folder)"
                          : folder["exists"].get<bool>()  ? "  (exists)"
                          : canWrite ? "  (missing: made by the first log line)"
                                     : "  (missing, and it cannot be made)"));
  const Json& index = log["index"];
  // Three forms: unset, set but unreadable, and the value in quotes. The refusal, if there is one,
  // is appended below.
  std::string indexText = !index["set"].get<bool>() ? std::string("not set")
                          : index["value"].is_null()
                              ? std::string("set,")
                              : "\"" + Visible(StringOf(index, "value")) + "\"";
  if (index["set"].get<bool>() && index["value"].is_null())
    indexText += " refused: it " + StringOf(index, "refusal") + "; treated as unset";
  else if (index["set"].get<bool>() && !index["used"].get<bool>())
    indexText += " refused: it " +
                 (index["refusal"].is_null() ? std::string("does not fit the log file's name")
                                             : index["refusal"].get<std::string>()) +
                 "; treated as unset";
  t += Row("zn_index", indexText);
  const Json& file = log["file"];
  t += Row("file", Visible(file["path"].get<std::string>()));
  std::string size;
  // The order matters: a missing file has no size, and Size may be called only once the member is
  // known to exist.
  if (!file["exists"].get<bool>())
    size = "no file yet";
  else if (!file.contains("size"))
    size = "size unknown";
  else if (log["emptiedAtNextStart"].get<bool>())
    size = Size(file) + " bytes: above the limit of " + std::to_string(paths::kLogFileSizeLimit) +
           ", so the next process that logs empties it";
  else
    size = Size(file) + " bytes: kept at the next start (emptied above " +
           std::to_string(paths::kLogFileSizeLimit) + ")";
  t += Row("size", size);
  // Null must be tested first, since get<bool>() throws on it. A file that is free and can be
  // opened gets no "in use" row.
  if (file["heldByAnotherProcess"].is_null())
    t += Row("in use", "holder unknown (" + StringOf(file, "heldUnknown") + ")");
  else if (file["heldByAnotherProcess"].get<bool>())
    t += Row("in use",
             "held by another process with the same zn_index: this process will log "
             "nothing");
  else if (!file["openProblem"].is_null())
    t += Row("in use", "cannot be opened for writing (" + file["openProblem"].get<std::string>() +
                           "): this process will log nothing");
  return t;
}

}  // namespace

// The support report takes this JSON too and reads the log file's path from log, file, path to
// find the lines it quotes; keep those names when changing the layout.
Report BuildStatusReport(Library& library) {
  const LibraryExports& exports = library.exports();
  Report report;
  Json& j = report.json;
  j["zninfo"] = ZNINFO_VERSION;
  j["library"] = library.path();
  j["libraryFlavour"] = library.flavour();
  j["libraryBuildIdentity"] = LibraryBuildIdentity(library.path());

  // Taken once, so that the maker folder, settings file and log members all describe the same set
  // of paths.
  const SupportPaths paths = LibraryPaths();
  j["makerFolder"] = FileJson(paths.makerFolder, "exists");

  const SettingsAnalysis settings = InspectSettingsFile(paths.settingsFile);
  Json settingsJson = {{"path", paths.settingsFile},
                       {"found", settings.state != SettingsState::kAbsent}};
  AddSettingsJson(settings, false, &settingsJson);
  j["settingsFile"] = std::move(settingsJson);
  // Only the state of the settings file decides the exit status; a log that cannot be written is
  // reported but does not change it.
  report.exitStatus = ExitStatusOf(settings);

  const ZnConfig& c = *exports.getConfig();
  // The switches are compared with 0 to become JSON booleans; the text side reads them with
  // get<bool>(), which throws on a number.
  j["config"] = {{"traceLevel", c.traceLevel}, {"traceLevelName", TraceLevelName(c.traceLevel)},
                 {"console", c.console != 0},  {"fps", c.fps != 0},
                 {"gpuVersion", c.gpuVersion}, {"disableFenceSync", c.disableFenceSync != 0}};
  j["log"] = LogJson(paths, c);
  j["system"] = SystemJson(exports);
  // Adds further members to the same object; MachineStatusText renders from it at the end of
  // StatusText.
  AddMachineFacts(SystemMachineQuery(), library.path(), library.flavour(), &j);
  return report;
}

std::string StatusText(const Json& r) {
  std::string t = "zninfo " + r["zninfo"].get<std::string>() + "\n";
  t += Row("library", r["library"].get<std::string>());
  // This member and the build identity are tested before use, while the others are read directly
  // and must be present.
  if (r.contains("libraryFlavour"))
    t += Row("flavour", FlavourText(r["libraryFlavour"].get<std::string>()));
  if (r.contains("libraryBuildIdentity"))
    t += Row("build identity", r["libraryBuildIdentity"].get<std::string>() + "  (" +
                                   SymbolsBy({{"flavour", r.value("libraryFlavour", "")}}) + ")");
  t += "\nFiles\n";
  // An empty path here means that it did not fit, so the text tells that case apart from a folder
  // that is merely missing.
  const Json& maker = r["makerFolder"];
  t += Row("maker folder",
           Visible(maker["path"].get<std::string>()) +
               (maker["exists"].get<bool>() ? "  (exists)"
                : maker["path"] == ""
                    ? "(its path does not fit in 1023 characters, so the library reads no "
                      "settings and writes no log)"
                    : "  (missing: the library never creates it, so it reads no settings and "
                      "writes no log)"));
  const Json& settings = r["settingsFile"];
  t += Row("settings file", Visible(settings["path"].get<std::string>()));
  // The empty label makes this a continuation of the settings file row above.
  t += Row("", SettingsStateText(settings));

  const Json& c = r["config"];
  t += "\nConfiguration held by the library\n";
  t += Row("trace level", c["traceLevelName"].get<std::string>() + " (" +
                              std::to_string(c["traceLevel"].get<int>()) + ")");
  t += Row("console", OnOff(c["console"].get<bool>()));
  t += Row("fps", OnOff(c["fps"].get<bool>()));
  const int version = c["gpuVersion"].get<int>();
  // 0 stands for no forced version; another value, say 45, prints "forced to 45".
  t += Row("GPU version", version == 0 ? "not forced" : "forced to " + std::to_string(version));
  t += Row("fence sync", c["disableFenceSync"].get<bool>() ? "disabled" : "not disabled");

  t += LogText(r["log"], c);

  const Json& s = r["system"];
  const Json& w = s["windowsVersion"];
  const std::string csd = w["csdVersion"].get<std::string>();
  t += "\nSystem\n";
  // The Linux library fills the record from the kernel's release (platform 0),
  // which is no Windows version.
  const bool windows = w["platformId"].get<uint32_t>() == 2;
  // Only the label depends on the platform; the numbers are printed the same way for both, and the
  // service-pack text only when it is not empty.
  t += Row(windows ? "Windows version" : "kernel version",
           std::to_string(w["major"].get<uint32_t>()) + "." +
               std::to_string(w["minor"].get<uint32_t>()) + ", build " +
               std::to_string(w["build"].get<uint32_t>()) + ", platform " +
               std::to_string(w["platformId"].get<uint32_t>()) +
               (csd.empty() ? std::string() : ", \"" + Visible(csd) + "\""));
  t +=
      Row("counter", s["counterFrequency"].is_null()
                         ? std::string("frequency unknown")
                         : std::to_string(s["counterFrequency"].get<int64_t>()) +
                               " ticks per second (the library makes " +
                               std::to_string(s["oneSecondInMs"].get<uint32_t>()) + " ms of them)");
  return t + MachineStatusText(r);
}

void AddStatusCommand(CommandList* commands) {
  // Captures nothing, so both entries below can hold a copy of it and build the same report.
  const auto build = [](Library* library) { return BuildStatusReport(*library); };
  // The entry with the empty name serves "zninfo" given without a command. Neither entry has
  // options of its own, hence the null setup function.
  commands->push_back({"", "", nullptr, build, StatusText, true});
  commands->push_back({"status",
                       "what the loaded library holds: maker folder, settings file, "
                       "configuration, log file, system (the default)",
                       nullptr, build, StatusText, true});
}

}  // namespace zn::zninfo
