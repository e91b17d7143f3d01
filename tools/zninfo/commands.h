// commands.h - zninfo's three commands.
//
// Each command prints its report to standard output, as plain text or, with
// --json, as one JSON object, and returns the process's exit status.

#ifndef ZNUTILS_TOOLS_ZNINFO_COMMANDS_H
#define ZNUTILS_TOOLS_ZNINFO_COMMANDS_H

#include <string>
#include <vector>

namespace zn::zninfo {

struct Options {
  bool json = false;
  std::vector<std::string> args;  // after the command's name
};

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWarnings = 1;  // check: the file holds mistakes
inline constexpr int kExitFailed = 2;    // a file that cannot be read, no OpenGL context, bad usage

// The library as loaded: maker folder, settings file, configuration, log, system.
int RunStatus(const Options& options);

// The settings file line by line: args[0], or the file the library reads.
int RunCheck(const Options& options);

// What the library derives from driver texts: the three in args, or those of
// a real OpenGL context when args is empty.
int RunGpu(const Options& options);

// Writes `text` to standard output.
void Print(const std::string& text);

// `text` with what a terminal would not show made visible: control
// characters as \xNN (tab as \t) and a UTF-8 byte-order mark as \xEF\xBB\xBF.
std::string Visible(const std::string& text);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_COMMANDS_H
