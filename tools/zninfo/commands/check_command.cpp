// check_command.cpp - "zninfo check": a settings file explained line by line.

#include <CLI/CLI.hpp>

#include <stdio.h>

#include <memory>

#include "paths/maker_folder.h"
#include "settings/settings_file.h"
#include "zninfo/commands/command.h"
#include "zninfo/settings/settings_state.h"

namespace zn::zninfo {

// Reads its five members without checking that they are there, so the caller must pass a complete
// outcome. A gpuVersion of 0 means that no version is forced and prints as "not forced"; 2 prints
// as "2".
std::string OutcomeText(const Json& o) {
  const int version = o["gpuVersion"].get<int>();
  return "trace level " + o["traceLevelName"].get<std::string>() + ", console " +
         (o["console"].get<bool>() ? "on" : "off") + ", fps " +
         (o["fps"].get<bool>() ? "on" : "off") + ", GPU version " +
         (version == 0 ? std::string("not forced") : std::to_string(version)) + ", fence sync " +
         (o["disableFenceSync"].get<bool>() ? "disabled" : "not disabled");
}

namespace {

// Warnings about the file as a whole come first, then each line with its effect and its own
// warnings, then the outcome.
std::string LinesText(const Json& r) {
  std::string t;
  for (const Json& warning : r["warnings"])
    t += "  warning: " + warning["message"].get<std::string>() + "\n";
  if (!r["warnings"].empty()) t += "\n";
  for (const Json& line : r["lines"]) {
    char number[16];
    snprintf(number, sizeof(number), "%4d  ", line["line"].get<int>());
    const std::string text = Visible(line["text"].get<std::string>());
    const std::string effect = line["effect"].get<std::string>();
    // The limit matches the %-30s column, and `row` needs 33 bytes at most: 30, two spaces and the
    // terminator. A 12-byte text is padded to 30, so its effect starts after 38 characters; a
    // 31-byte one puts its effect on the next line. Bytes are counted, not characters.
    if (text.size() <= 30) {
      char row[64];
      snprintf(row, sizeof(row), "%-30s  ", text.c_str());
      t += number + std::string(row) + effect + "\n";
    } else {
      t += number + text + "\n        " + effect + "\n";
    }
    for (const Json& warning : line["warnings"])
      t += "        warning: " + Visible(warning["message"].get<std::string>()) + "\n";
  }
  t += "\nAt the next load: " + OutcomeText(r["outcome"]) + "\n";
  return t;
}

}  // namespace

// A failed report holds only "file" and "error", without the "state" that CheckText reads, so it
// must not be rendered by CheckText.
Report BuildCheckReport(const std::string& file) {
  Report report;
  Json& j = report.json;
  std::string path = file;
  if (path.empty()) {
    char libraryPath[1024];
    if (!paths::GetSettingsFilePath(libraryPath)) {
      j["file"] = "";
      j["error"] = "the settings file's path does not fit in 1023 characters";
      report.exitStatus = kExitFailed;
      return report;
    }
    path = libraryPath;
  }
  j["file"] = path;
  const SettingsAnalysis analysis = InspectSettingsFile(path);
  // Absence is an error only for a file named by the caller. When the library's own file is
  // absent, the report goes on and CheckText says that every setting is off.
  if (!file.empty() && analysis.state == SettingsState::kAbsent) {
    j["error"] = "no such file";
    report.exitStatus = kExitFailed;
    return report;
  }
  AddSettingsJson(analysis, true, &j);
  report.exitStatus = ExitStatusOf(analysis);
  return report;
}

// The absent and not-read states return before "lines", "size" and "warningCount" are touched.
std::string CheckText(const Json& r) {
  const std::string path = Visible(r["file"].get<std::string>());
  const std::string state = r["state"].get<std::string>();
  if (state == "absent") return "No settings file at " + path + ": every setting is off.\n";
  if (state == "not-read")
    return "Settings file " + path +
           ": the library reads nothing from it: " + r["why"].get<std::string>() + ".\n";
  const size_t lines = r["lines"].size();
  std::string t = "Settings file " + path + " (" + std::to_string(r["size"].get<uint64_t>()) +
                  " bytes, " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + ")\n\n";
  t += LinesText(r);
  const size_t warnings = r["warningCount"].get<size_t>();
  t += warnings == 0 ? std::string("No warnings.\n")
                     : std::to_string(warnings) + (warnings == 1 ? " warning.\n" : " warnings.\n");
  return t;
}

void AddCheckCommand(CommandList* commands) {
  // Shared by both lambdas, because the parser fills the string through a reference after this
  // function has returned, and the build function reads it later.
  auto file = std::make_shared<std::string>();
  commands->push_back(
      {"check",
       "what each line of a settings file does, with warnings (default: the settings file the "
       "library reads)",
       [file](CLI::App& command) {
         command.add_option("FILE", *file, "the settings file to check");
       },
       [file](Library*) { return BuildCheckReport(*file); }, CheckText,
       // The file is explained without the library too.
       false});
}

}  // namespace zn::zninfo
