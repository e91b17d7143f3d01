// support_commands.h - the support desk's workflow: switch logging on,
// reproduce, send one report.
//
//   zninfo init                      the maker folder and a commented debug.txt
//   zninfo set KEY [VALUE] [--force] adds the key or changes its value
//   zninfo unset KEY [--force]       removes every line that sets the key
//   zninfo log                       the log files
//   zninfo log show [INDEX] [--tail N]
//   zninfo log follow [INDEX]        lines as they are written, until interrupted
//   zninfo report [--html FILE]      one report to attach
//
// Each command prints its result as text or, with --json, as one JSON object,
// and returns the process's exit status.

#ifndef ZNUTILS_TOOLS_ZNINFO_SUPPORT_COMMANDS_H
#define ZNUTILS_TOOLS_ZNINFO_SUPPORT_COMMANDS_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

#include "zninfo/report.h"
#include "zninfo/settings_check.h"

namespace zn::zninfo {

// Where the library's files are, as the library works them out.
struct SupportPaths {
  std::string appDataFolder;
  std::string makerFolder;
  std::string settingsFile;
  std::string logFolder;
  std::string index;         // the instance index the library uses; empty when unset or refused
  std::string indexRefusal;  // why a set index is not used
};

// The paths of the loaded library's files (support_paths.cpp).
SupportPaths LibraryPaths();

// How zninfo prints, and says what a settings file does at the next load in
// the words of "zninfo check".
struct SupportOutput {
  bool json = false;
  std::function<void(const std::string&)> print;
  std::function<void(const std::string&)> printError;
  std::function<std::string(const CheckReport&)> describeNextLoad;
};

int RunInit(const SupportPaths& paths, const SupportOutput& out);
int RunSet(const SupportPaths& paths, const SupportOutput& out, const std::string& key,
           const std::string& value, bool force);
int RunUnset(const SupportPaths& paths, const SupportOutput& out, const std::string& key,
             bool force);

int RunLogList(const SupportPaths& paths, const SupportOutput& out);
// `index` null: the current instance's file. `tail` 0: the whole file.
int RunLogShow(const SupportPaths& paths, const SupportOutput& out, const std::string* index,
               size_t tail);
int RunLogFollow(const SupportPaths& paths, const SupportOutput& out, const std::string* index);

// The log files' and the log tail's sections, and the headline's facts
// about the log, for the report. Gather them before anything in this
// process logs: the library then holds the current file itself.
struct LogFacts {
  Section files;
  Section tail;
  bool currentExists = false;
  Holder currentHolder = Holder::kNone;
  std::string currentHeldWhy;
  std::string currentPath;
};
LogFacts GatherLogFacts(const SupportPaths& paths, size_t tailLines);

// Prints the report (and writes its page to `htmlFile` unless empty).
int RunReport(const ReportParts& parts, const SupportOutput& out, const std::string& htmlFile);

// zninfo's standard output and error, with check's words for the next load.
SupportOutput StandardOutput(bool json);

// Runs `command` when it is one of the support commands, else answers -1.
int RunSupportCommand(const std::string& command, std::vector<std::string> args, bool json);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SUPPORT_COMMANDS_H
