// main.cpp - zninfo, the diagnostic tool of the znutils library.
//
// zninfo is linked against the library exactly as a module of the rendering
// layer is, so what it reports is what the loaded library holds: it is the
// tool that support people run to see whether their settings file was
// understood and where the log goes, and that module developers run to see
// what the library makes of a driver.

#include <stdio.h>
#include <string.h>

#include <string>

#include "zninfo/commands.h"
#include "zninfo/host.h"
#include "zninfo/support_commands.h"
#include "znutils.h"

namespace {

const char kUsage[] =
    "usage: zninfo [--json] [COMMAND]\n"
    "\n"
    "  zninfo                        what the loaded library holds: maker folder, settings\n"
    "                                file, configuration, log file, Windows version, counter\n"
    "  zninfo check [FILE]           what each line of a settings file does, with warnings\n"
    "                                (default: the settings file the library reads)\n"
    "  zninfo gpu [VENDOR RENDERER VERSION]\n"
    "                                the adapter class and OpenGL version that the library\n"
    "                                derives from driver texts; without texts, from a real\n"
    "                                OpenGL context\n"
    "\n"
    "  --json      one JSON object instead of text\n"
    "  --help      this text\n"
    "  --version   zninfo's version\n"
    "\n"
    "exit status: 0 ok; 1 the settings file has warnings; 2 a file cannot be read,\n"
    "no OpenGL context can be made, or the command line is wrong\n";

int Usage(const char* problem) {
  fprintf(stderr, "zninfo: %s\n\n%s", problem, kUsage);
  return zn::zninfo::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // The library has already loaded, and with "gpu.console" it has taken
  // standard output to a console of its own.
  if (znGetConfig()->console != 0) zn::zninfo::ReclaimParentConsole();

  zn::zninfo::Options options;
  std::string command;
  bool haveCommand = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--help" || arg == "-h") {
      fputs(kUsage, stdout);
      return zn::zninfo::kExitOk;
    } else if (arg == "--version") {
      printf("zninfo %s\n", ZNINFO_VERSION);
      return zn::zninfo::kExitOk;
    } else if (arg.size() > 1 && arg[0] == '-' && !haveCommand) {
      return Usage(("unknown option " + arg).c_str());
    } else if (!haveCommand) {
      command = arg;
      haveCommand = true;
    } else {
      options.args.push_back(arg);
    }
  }

  if (!haveCommand) {
    if (!options.args.empty()) return Usage("too many arguments");
    return zn::zninfo::RunStatus(options);
  }
  if (command == "check") {
    if (options.args.size() > 1) return Usage("check takes at most one FILE");
    return zn::zninfo::RunCheck(options);
  }
  if (command == "gpu") {
    if (options.args.size() != 0 && options.args.size() != 3)
      return Usage("gpu takes no texts or all three: VENDOR RENDERER VERSION");
    return zn::zninfo::RunGpu(options);
  }
  const int support = zn::zninfo::RunSupportCommand(command, options.args, options.json);
  if (support >= 0) return support;
  return Usage(("unknown command " + command).c_str());
}
