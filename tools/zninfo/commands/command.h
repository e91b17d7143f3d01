// command.h - zninfo's commands: how each one is declared, built and shown.
//
// A command is a name on the command line, its own arguments, a function
// that builds its report as one JSON object, and a function that renders
// that object as text. main.cpp gives every command of the list a CLI11
// subcommand of its own (with "zninfo COMMAND --help"), loads the library
// once (library.h), builds the chosen report, adds what the library printed
// to it ("notices") and writes it, as JSON with --json, else as text.

#ifndef ZNUTILS_TOOLS_ZNINFO_COMMANDS_COMMAND_H
#define ZNUTILS_TOOLS_ZNINFO_COMMANDS_COMMAND_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zninfo/output/output.h"

namespace CLI {
class App;
}

namespace zn::zninfo {

class Library;
class Streams;

struct Command {
  std::string name;     // "" for "zninfo" alone
  std::string summary;  // one line for --help
  // Adds the command's own options and positionals to its subcommand; the
  // values they fill belong to the command (captured by its functions).
  std::function<void(CLI::App& command)> addArguments;
  // Builds the report. `library` is the loaded library, or null when it could
  // not be loaded and the command does not need it.
  std::function<Report(Library* library)> build;
  // The report as text. A report with an "error" member goes to standard
  // error in text form.
  std::function<std::string(const Json& report)> renderText;
  bool needsLibrary = true;
  // For a command that writes as it goes (a log followed until interrupted)
  // rather than building one report: runs it and answers its exit status,
  // or answers nothing when this run builds a report after all.
  std::function<std::optional<int>(Library* library, Streams* streams)> stream = nullptr;
  // The report shows what the library printed itself (zninfo report), so the
  // text gets no section of them added.
  bool showsNotices = false;
  // Checks the command's own arguments once the command line is parsed,
  // before the library is loaded: a command line that the command refuses
  // is answered with the reason (empty when there is none) as a wrong one is,
  // and the library is not loaded for it.
  std::function<std::string()> usageError = nullptr;
};

using CommandList = std::vector<Command>;

// Each command's file adds its own; main.cpp calls them in this order.
void AddStatusCommand(CommandList* commands);  // status_command.cpp (also "zninfo" alone)
void AddCheckCommand(CommandList* commands);   // check_command.cpp
void AddGpuCommand(CommandList* commands);     // gpu_command.cpp
// The support workflow (support_commands.h).
void AddEditCommands(CommandList* commands);   // edit_commands.cpp: init, set, unset, fix
void AddLogCommand(CommandList* commands);     // log_command.cpp: log, log show, log follow
void AddReportCommand(CommandList* commands);  // report_command.cpp

// The report builders, callable on their own so that one report can compose
// others.
Report BuildStatusReport(Library& library);
std::string StatusText(const Json& report);
// `file` empty: the settings file the library reads.
Report BuildCheckReport(const std::string& file);
std::string CheckText(const Json& report);
// What the library does at its next load with a file of this outcome (the
// "outcome" member of a check): "trace level TRACE_ALL, console off, ...".
std::string OutcomeText(const Json& outcome);
// `texts` empty: those of a real OpenGL context; else vendor, renderer, version.
Report BuildGpuReport(Library& library, const std::vector<std::string>& texts);
std::string GpuText(const Json& report);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_COMMANDS_COMMAND_H
