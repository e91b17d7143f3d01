// support_commands.h - the support desk's workflow: switch logging on,
// reproduce, send one report.
//
//   zninfo init                          the maker folder and a commented debug.txt
//   zninfo set KEY [VALUE] [--force]     adds the key or changes its value
//   zninfo unset KEY [--force]           removes every line that sets the key
//   zninfo fix                           a byte-order mark removed, UTF-16 made UTF-8
//   zninfo log                           the log files
//   zninfo log show [INDEX] [--tail N]   a log file, or its last lines
//   zninfo log follow [INDEX]            lines as they are written, until interrupted
//   zninfo report [--html FILE]          one report to attach
//
// edit_commands.cpp, log_command.cpp and report_command.cpp give each its
// place on the command line (command.h); the builders are here so that the
// tests can reach them, and so that the report can hold the log command's
// sections.

#ifndef ZNUTILS_TOOLS_ZNINFO_COMMANDS_SUPPORT_COMMANDS_H
#define ZNUTILS_TOOLS_ZNINFO_COMMANDS_SUPPORT_COMMANDS_H

#include <stddef.h>

#include <string>

#include "zninfo/commands/command.h"
#include "zninfo/host/library_paths.h"

namespace zn::zninfo {

// The editing commands. Each report says what was done to the file and what
// the library does with the file at its next load, in the words of "check".
Report BuildInitReport(const SupportPaths& paths);
Report BuildSetReport(const SupportPaths& paths, const std::string& key, const std::string& value,
                      bool force);
Report BuildUnsetReport(const SupportPaths& paths, const std::string& key, bool force);
Report BuildFixReport(const SupportPaths& paths, bool force = false);
std::string EditText(const Json& report);

// The log files; a log file (`index` null: the current instance's) or its
// last `tail` lines (`tail` null: all of it; else the text of --tail, which
// must be a count of at least 1). `shown` gets the file's bytes that the
// report's lines hold, which are what "zninfo log show" prints as text.
Report BuildLogListReport(const SupportPaths& paths);
Report BuildLogShowReport(const SupportPaths& paths, const std::string* index,
                          const std::string* tail, std::string* shown);

// The sections of those reports that the support report holds too: the log
// folder's files (`failed` when it exists but cannot be listed), and the
// last `lines` lines of a log file (0: the whole file). `shown` (if not
// null) gets the bytes of the lines. A cut first line (the end of one longer
// than any the library writes) is shown after kCutLineMark, in the bytes and
// in the lines.
Json LogFilesOf(const SupportPaths& paths, bool* failed);
Json TailOf(const std::string& path, size_t lines, std::string* shown = nullptr);

// The report of reports; its page goes to `htmlFile` unless that is empty.
// `redact`: without the names that tell who sent it (redact.h).
Report BuildSupportReport(Library& library, const SupportPaths& paths, const std::string& htmlFile,
                          bool redact = false);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_COMMANDS_SUPPORT_COMMANDS_H
