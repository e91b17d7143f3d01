// status_command.cpp - "zninfo": what the loaded library holds and where its files are.

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <vector>

#include "frame/maker_folder.h"
#include "log/log_file.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "zninfo/commands.h"
#include "zninfo/host.h"
#include "zninfo/json_writer.h"
#include "zninfo/known_keys.h"
#include "znutils.h"

namespace zn::zninfo {
namespace {

// Collects what the loaded library reports about itself and what the file system and environment
// say about its files, then prints it as text or JSON. Gather makes one StatusReport, and AsText
// and AsJson both format that same snapshot, so the two outputs rest on the same facts. A path
// that cannot be worked out becomes an empty string, which FactsOf reports as a file that does not
// exist, so the report is still printed with the rest.
struct FileFacts {
  std::string path;
  bool exists = false;
  bool sizeKnown = false;
  uint64_t size = 0;
};

FileFacts FactsOf(const std::string& path) {
  FileFacts facts;
  facts.path = path;
  facts.exists = !path.empty() && platform::PathExists(path.c_str());
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(std::filesystem::path(path), error);
  // The error_code overload reports failure without throwing. Both conditions are needed: size
  // stays 0 and sizeKnown false unless the path exists and its size could be read.
  if (facts.exists && !error) facts.sizeKnown = true, facts.size = size;
  return facts;
}

// An index can be set and still refused, so `set` and `refusal` are kept apart: it is in use only
// when set is true and refusal is empty.
struct IndexFacts {
  bool set = false;
  std::string value;    // as the environment holds it
  std::string refusal;  // why the library does not use it; empty when it does
};

struct LogFacts {
  FileFacts folder;
  IndexFacts index;
  FileFacts file;
  bool emptiedAtNextStart = false;
};

// Names the first offending character, worded to follow "it" in the report. For "a:b" the scan
// passes 'a' and returns "holds ':', which a file name may not"; a byte of 7 gives "holds the
// control character 0x07".
std::string DescribeRefusedCharacter(const std::string& index) {
  // Unsigned, so that bytes of 0x80 and above do not turn negative and pass for control
  // characters.
  for (unsigned char c : index) {
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      snprintf(code, sizeof(code), "0x%02X", c);
      return std::string("holds the control character ") + code;
    }
    if (std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return std::string("holds '") + static_cast<char>(c) + "', which a file name may not";
  }
  // Reached when the library refuses the index for a reason that this scan does not recognize.
  return "is refused by the library";
}

IndexFacts IndexFromEnvironment() {
  IndexFacts facts;
  // Larger than the library's buffer, so that an index too long for it can
  // be reported rather than silently missing.
  std::vector<char> value(32768);
  if (!platform::GetEnvironmentValue(log::kIndexVariable, value.data(), value.size())) return facts;
  facts.set = true;
  facts.value = value.data();
  // The buffer size counts the terminating NUL, so a value of exactly kPathBufferSize characters
  // is already too long. Length is tested first, and the character check runs only on a value that
  // fits.
  if (facts.value.size() >= frame::kPathBufferSize)
    facts.refusal = "is " + std::to_string(facts.value.size()) +
                    " characters long; the library reads at most " +
                    std::to_string(frame::kPathBufferSize - 1);
  else if (!log::IsUsableInstanceIndex(facts.value.c_str()))
    facts.refusal = DescribeRefusedCharacter(facts.value);
  return facts;
}

LogFacts LogFactsFor(const char* makerFolder) {
  LogFacts facts;
  char folder[frame::kPathBufferSize];
  if (!frame::JoinPath(folder, makerFolder, log::kLogFolderName)) folder[0] = '\0';
  facts.folder = FactsOf(folder);
  facts.index = IndexFromEnvironment();

  char file[frame::kPathBufferSize];
  // A refused index counts as empty, which gives the same name as an unset one, "gpu-.txt"; an
  // accepted "3" gives "gpu-3.txt".
  const std::string index = facts.index.refusal.empty() ? facts.index.value : "";
  const std::string name = "gpu-" + index + ".txt";
  if (!frame::JoinPath(file, folder, name.c_str())) {
    // An index can be usable by itself and still make the joined path too long. This is found only
    // here, so the refusal is recorded late and the name falls back to the one without an index.
    facts.index.refusal = "makes the log file's name longer than the " +
                          std::to_string(frame::kPathBufferSize - 1) +
                          " characters the library allows";
    frame::JoinPath(file, folder, "gpu-.txt");
  }
  facts.file = FactsOf(file);
  // A file of exactly the limit is kept; only a larger one is emptied. An unknown size counts as
  // not emptied.
  facts.emptiedAtNextStart = facts.file.sizeKnown && facts.file.size > log::kSizeLimit;
  return facts;
}

struct StatusReport {
  std::string libraryPath;
  FileFacts makerFolder;
  FileFacts settingsFile;
  ZnConfig config;
  LogFacts log;
  OSVERSIONINFOEXA windows;
  bool frequencyKnown = false;
  int64_t frequency = 0;
  uint32_t oneSecondInMs = 0;
};

StatusReport Gather() {
  StatusReport report;
  report.libraryPath = LoadedLibraryPath();
  char maker[frame::kPathBufferSize];
  if (!frame::GetMakerFolder(maker)) maker[0] = '\0';
  report.makerFolder = FactsOf(maker);
  char settingsPath[frame::kPathBufferSize];
  if (!settings::GetSettingsFilePath(settingsPath)) settingsPath[0] = '\0';
  report.settingsFile = FactsOf(settingsPath);
  // The structure is copied, so the report keeps the values of this moment.
  report.config = *znGetConfig();
  report.log = LogFactsFor(maker);
  report.windows = *znGetWinVersion();
  report.frequencyKnown = platform::QueryCounterFrequency(&report.frequency);
  // The frequency is the number of ticks in one second, so converting it shows what the library
  // makes of exactly 1000 ms. Without a frequency the result stays 0.
  if (report.frequencyKnown)
    report.oneSecondInMs = znPerfCounterToMs(static_cast<uint64_t>(report.frequency));
  return report;
}

// The service-pack text, which need not be NUL-terminated within its field.
std::string CsdVersion(const OSVERSIONINFOEXA& w) {
  return std::string(w.szCSDVersion, strnlen(w.szCSDVersion, sizeof(w.szCSDVersion)));
}

const char* OnOff(int flag) { return flag != 0 ? "on" : "off"; }

// Pads the label to 18 columns so that values line up: "fps" is followed by 15 spaces of padding
// and one separator. The value is appended outside the fixed buffer, so a long path is not cut.
std::string Line(const char* label, const std::string& value) {
  char start[40];
  snprintf(start, sizeof(start), "  %-18s ", label);
  return start + value + "\n";
}

// The trace level is tested first because the console setting matters only once logging is on.
// AsJson applies the same rule to "enabled" and "toConsole", so change them together.
std::string LogLine(const StatusReport& r) {
  if (r.config.traceLevel < 1) return "off: only forced lines are written";
  if (r.config.console != 0) return "on, to the console instead of the log file";
  return "on: lines go to the log file";
}

std::string AsText(const StatusReport& r) {
  std::string t = "zninfo " ZNINFO_VERSION "\n";
  t += Line("library", r.libraryPath.empty() ? "(path unknown)" : r.libraryPath);
  t += "\nFiles\n";
  t += Line("maker folder",
            Visible(r.makerFolder.path) +
                (r.makerFolder.exists ? "  (exists)"
                                      : "  (missing: the library never creates it, so it reads "
                                        "no settings and writes no log)"));
  t += Line("settings file",
            Visible(r.settingsFile.path) +
                (r.settingsFile.exists ? "  (found, " + std::to_string(r.settingsFile.size) +
                                             " bytes; \"zninfo check\" explains it)"
                                       : "  (not found: every setting is off)"));

  const ZnConfig& c = r.config;
  t += "\nConfiguration held by the library\n";
  t +=
      Line("trace level", TraceLevelName(c.traceLevel) + " (" + std::to_string(c.traceLevel) + ")");
  t += Line("console", OnOff(c.console));
  t += Line("fps", OnOff(c.fps));
  t += Line("GPU version",
            c.gpuVersion == 0 ? "not forced" : "forced to " + std::to_string(c.gpuVersion));
  t += Line("fence sync", c.disableFenceSync != 0 ? "disabled" : "not disabled");

  const LogFacts& l = r.log;
  t += "\nLog\n";
  t += Line("logging", LogLine(r));
  t += Line("folder",
            Visible(l.folder.path) +
                (l.folder.exists ? "  (exists)" : "  (missing: made by the first log line)"));
  std::string index = !l.index.set ? "not set" : "\"" + Visible(l.index.value) + "\"";
  // The refusal completes the sentence begun by "it", so texts stored in IndexFacts must start
  // with a verb.
  if (!l.index.refusal.empty()) index += " refused: it " + l.index.refusal + "; treated as unset";
  t += Line("zn_index", index);
  t += Line("file", Visible(l.file.path));
  std::string size;
  if (!l.file.exists)
    size = "no file yet";
  else if (l.emptiedAtNextStart)
    size = std::to_string(l.file.size) + " bytes: above the limit of " +
           std::to_string(log::kSizeLimit) + ", so the next process that logs empties it";
  else
    size = std::to_string(l.file.size) + " bytes: kept at the next start (emptied above " +
           std::to_string(log::kSizeLimit) + ")";
  t += Line("size", size);

  const OSVERSIONINFOEXA& w = r.windows;
  t += "\nSystem\n";
  t += Line("Windows version",
            std::to_string(w.dwMajorVersion) + "." + std::to_string(w.dwMinorVersion) + ", build " +
                std::to_string(w.dwBuildNumber) + ", platform " + std::to_string(w.dwPlatformId) +
                (CsdVersion(w).empty() ? std::string() : ", \"" + Visible(CsdVersion(w)) + "\""));
  t += Line("counter", r.frequencyKnown
                           ? std::to_string(r.frequency) + " ticks per second (the library makes " +
                                 std::to_string(r.oneSecondInMs) + " ms of them)"
                           : "frequency unknown");
  return t;
}

// The size is left out when unknown, so a reader can tell that from an empty file, whose size is
// 0. `existsName` lets the settings file say "found" where others say "exists".
void WriteFile(JsonWriter& j, const char* key, const FileFacts& f, const char* existsName) {
  j.Key(key);
  j.BeginObject();
  j.Field("path", f.path);
  j.Field(existsName, f.exists);
  if (f.sizeKnown) j.Field("size", f.size);
  j.EndObject();
}

std::string AsJson(const StatusReport& r) {
  std::string out;
  JsonWriter j(&out);
  j.BeginObject();
  j.Field("zninfo", ZNINFO_VERSION);
  j.Field("library", r.libraryPath);
  WriteFile(j, "makerFolder", r.makerFolder, "exists");
  WriteFile(j, "settingsFile", r.settingsFile, "found");

  const ZnConfig& c = r.config;
  j.Key("config");
  j.BeginObject();
  j.Field("traceLevel", c.traceLevel);
  j.Field("traceLevelName", TraceLevelName(c.traceLevel));
  j.Field("console", c.console != 0);
  j.Field("fps", c.fps != 0);
  j.Field("gpuVersion", c.gpuVersion);
  j.Field("disableFenceSync", c.disableFenceSync != 0);
  j.EndObject();

  const LogFacts& l = r.log;
  j.Key("log");
  j.BeginObject();
  j.Field("enabled", c.traceLevel >= 1);
  j.Field("toConsole", c.traceLevel >= 1 && c.console != 0);
  WriteFile(j, "folder", l.folder, "exists");
  j.Key("index");
  j.BeginObject();
  j.Field("set", l.index.set);
  if (l.index.set) j.Field("value", l.index.value);
  // False both for an unset index and for a refused one; "set" and "refusal" tell the two apart.
  j.Field("used", l.index.set && l.index.refusal.empty());
  j.Key("refusal");
  if (l.index.refusal.empty())
    j.Null();
  else
    j.String(l.index.refusal);
  j.EndObject();
  WriteFile(j, "file", l.file, "exists");
  j.Field("sizeLimit", log::kSizeLimit);
  j.Field("emptiedAtNextStart", l.emptiedAtNextStart);
  j.EndObject();

  const OSVERSIONINFOEXA& w = r.windows;
  j.Key("system");
  j.BeginObject();
  j.Key("windowsVersion");
  j.BeginObject();
  // The casts bring the differing Windows integer types to one type; wProductType is a BYTE, an
  // unsigned char, which is easily taken for a character.
  j.Field("major", static_cast<uint32_t>(w.dwMajorVersion));
  j.Field("minor", static_cast<uint32_t>(w.dwMinorVersion));
  j.Field("build", static_cast<uint32_t>(w.dwBuildNumber));
  j.Field("platformId", static_cast<uint32_t>(w.dwPlatformId));
  j.Field("csdVersion", CsdVersion(w));
  j.Field("servicePackMajor", static_cast<uint32_t>(w.wServicePackMajor));
  j.Field("servicePackMinor", static_cast<uint32_t>(w.wServicePackMinor));
  j.Field("productType", static_cast<uint32_t>(w.wProductType));
  j.EndObject();
  j.Key("counterFrequency");
  // An unknown frequency is written as null, not 0, while "oneSecondInMs" is written in both
  // cases.
  if (r.frequencyKnown)
    j.Int(r.frequency);
  else
    j.Null();
  j.Field("oneSecondInMs", r.oneSecondInMs);
  j.EndObject();
  j.EndObject();
  return out;
}

}  // namespace

// Missing files or a refused index are findings to print, not failures, so the exit status does
// not depend on them.
int RunStatus(const Options& options) {
  const StatusReport report = Gather();
  Print(options.json ? AsJson(report) : AsText(report));
  return kExitOk;
}

}  // namespace zn::zninfo
