// check_command.cpp - "zninfo check": a settings file explained line by line.

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"
#include "zninfo/commands.h"
#include "zninfo/json_writer.h"
#include "zninfo/known_keys.h"
#include "zninfo/settings_check.h"

namespace zn::zninfo {
namespace {

// Checks one settings file and reports on it as text or JSON, with an exit status to match.
// RunCheck settles the path, ReadWholeFile loads the bytes, CheckSettings judges them, and AsText
// or AsJson renders the same CheckReport. A path or read failure leaves through CannotRead before
// anything is checked. ReadWholeFile sets *bytes only when it answers true and *why only when it
// answers false, so a caller may use just the one that fits the result.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* why) {
  std::error_code error;
  const std::filesystem::path file(path);
  // The comma stores the reason first and then makes false the returned value.
  if (!std::filesystem::exists(file, error)) return *why = "no such file", false;
  if (!std::filesystem::is_regular_file(file, error)) return *why = "not a file", false;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  if (!in || !(content << in.rdbuf())) {
    // An empty file reads as a failed stream insertion; it is still a file.
    if (in && std::filesystem::file_size(file, error) == 0 && !error) return bytes->clear(), true;
    return *why = "it cannot be read", false;
  }
  *bytes = content.str();
  return true;
}

// A gpuVersion of 0 stands for no forced version: 0 gives "GPU version not forced", 2 gives "GPU
// version 2".
std::string OutcomeText(const SettingsOutcome& o) {
  return "trace level " + TraceLevelName(o.traceLevel) + ", console " + (o.console ? "on" : "off") +
         ", fps " + (o.fps ? "on" : "off") + ", GPU version " +
         (o.gpuVersion == 0 ? std::string("not forced") : std::to_string(o.gpuVersion)) +
         ", fence sync " + (o.disableFenceSync ? "disabled" : "not disabled");
}

std::string AsText(const std::string& path, size_t size, const CheckReport& report) {
  std::string t = "Settings file " + Visible(path) + " (" + std::to_string(size) + " bytes, " +
                  std::to_string(report.lines.size()) + " lines)\n\n";
  for (const Warning& warning : report.fileWarnings) t += "  warning: " + warning.message + "\n";
  if (!report.fileWarnings.empty()) t += "\n";
  for (const LineReport& line : report.lines) {
    // Sixteen bytes hold any int: at most 11 characters, two spaces and the terminator.
    char number[16];
    snprintf(number, sizeof(number), "%4d  ", line.number);
    const std::string text = Visible(line.text);
    // The limit applies to the visible form, where a tab already counts as the two characters \t.
    // It also keeps the row inside its buffer: 30 bytes, two spaces and the terminator make 33 of
    // 64. A longer text pushes its effect onto a line of its own.
    if (text.size() <= 30) {
      char row[64];
      snprintf(row, sizeof(row), "%-30s  ", text.c_str());
      t += number + std::string(row) + line.effect + "\n";
    } else {
      t += number + text + "\n        " + line.effect + "\n";
    }
    for (const Warning& warning : line.warnings)
      t += "        warning: " + Visible(warning.message) + "\n";
  }
  t += "\nAt the next load: " + OutcomeText(report.outcome) + "\n";
  const size_t warnings = report.WarningCount();
  t += warnings == 0 ? std::string("No warnings.\n")
                     : std::to_string(warnings) + (warnings == 1 ? " warning.\n" : " warnings.\n");
  return t;
}

// Writes a key together with its array, so it must be called while an object is open. Without
// warnings the member is still there, as an empty array.
void WriteWarnings(JsonWriter& j, const std::vector<Warning>& warnings) {
  j.Key("warnings");
  j.BeginArray();
  for (const Warning& warning : warnings) {
    j.BeginObject();
    j.Field("code", warning.code);
    j.Field("message", warning.message);
    j.EndObject();
  }
  j.EndArray();
}

// Paths and line texts go to the writer as they are, not through Visible as in AsText, so a
// consumer gets the file's own characters.
std::string AsJson(const std::string& path, size_t size, const CheckReport& report) {
  std::string out;
  JsonWriter j(&out);
  j.BeginObject();
  j.Field("file", path);
  j.Field("size", static_cast<uint64_t>(size));
  j.Field("warningCount", static_cast<uint64_t>(report.WarningCount()));
  WriteWarnings(j, report.fileWarnings);
  j.Key("lines");
  j.BeginArray();
  for (const LineReport& line : report.lines) {
    j.BeginObject();
    j.Field("line", line.number);
    j.Field("text", line.text);
    j.Field("kind", LineKindName(line.kind));
    // Lines of other kinds carry no "key" or "value" member, so a reader has to look at "kind"
    // first.
    if (line.kind == settings::LineKind::kKeyOnly || line.kind == settings::LineKind::kKeyValue) {
      j.Field("key", line.key);
      j.Field("value", line.value);
    }
    j.Field("effect", line.effect);
    WriteWarnings(j, line.warnings);
    j.EndObject();
  }
  j.EndArray();
  const SettingsOutcome& o = report.outcome;
  j.Key("outcome");
  j.BeginObject();
  j.Field("traceLevel", o.traceLevel);
  j.Field("traceLevelName", TraceLevelName(o.traceLevel));
  j.Field("console", o.console);
  j.Field("fps", o.fps);
  j.Field("gpuVersion", o.gpuVersion);
  j.Field("disableFenceSync", o.disableFenceSync);
  j.EndObject();
  j.EndObject();
  return out;
}

// With JSON the error is an object on standard output, so a consumer still has something to parse;
// as text it goes to standard error. The status is kExitFailed both ways.
int CannotRead(const Options& options, const std::string& path, const std::string& why) {
  if (options.json) {
    std::string out;
    JsonWriter j(&out);
    j.BeginObject();
    j.Field("file", path);
    j.Field("error", why);
    j.EndObject();
    Print(out);
  } else {
    fprintf(stderr, "zninfo check: cannot read the settings file %s: %s\n", Visible(path).c_str(),
            why.c_str());
  }
  return kExitFailed;
}

}  // namespace

int RunCheck(const Options& options) {
  std::string path;
  if (!options.args.empty()) {
    path = options.args[0];
  } else {
    char libraryPath[1024];
    // The buffer's 1024 bytes leave 1023 for the path and one for the terminator. On failure there
    // is no path to name, hence the empty one.
    if (!settings::GetSettingsFilePath(libraryPath))
      return CannotRead(options, "", "its path does not fit in 1023 characters");
    path = libraryPath;
  }
  std::string bytes, why;
  if (!ReadWholeFile(path, &bytes, &why)) return CannotRead(options, path, why);

  const CheckReport report = CheckSettings(bytes);
  Print(options.json ? AsJson(path, bytes.size(), report) : AsText(path, bytes.size(), report));
  return report.WarningCount() == 0 ? kExitOk : kExitWarnings;
}

}  // namespace zn::zninfo
