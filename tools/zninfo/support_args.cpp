// support_args.cpp - the support commands' arguments, for zninfo's command line.

#include <stdio.h>
#include <stdlib.h>

#include "zninfo/commands.h"
#include "zninfo/known_keys.h"
#include "zninfo/support_commands.h"

namespace zn::zninfo {
namespace {

// Turns the words after a support command into a call of the matching Run function, and supplies
// the output object those functions print through. RunSupportCommand takes options out of its own
// copy of the arguments first, so that what remains is positional and can be checked by count. A
// wrong count ends in one line on stderr and kExitFailed, before any Run function is called.
// NextLoad travels along as a callback, which lets an edit describe the resulting settings without
// knowing the wording.
std::string NextLoad(const CheckReport& report) {
  const SettingsOutcome& o = report.outcome;
  return "At the next load: trace level " + TraceLevelName(o.traceLevel) + ", console " +
         (o.console ? "on" : "off") + ", fps " + (o.fps ? "on" : "off") + ", GPU version " +
         (o.gpuVersion == 0 ? std::string("not forced") : std::to_string(o.gpuVersion)) +
         ", fence sync " + (o.disableFenceSync ? "disabled" : "not disabled");
}

int Usage(const std::string& problem) {
  fprintf(stderr, "zninfo: %s\n", problem.c_str());
  return kExitFailed;
}

// Takes "--NAME" (and with `value`, the argument after it) out of `args`.
bool TakeOption(std::vector<std::string>* args, const char* name, std::string* value) {
  for (size_t i = 0; i < args->size(); ++i) {
    if ((*args)[i] != name) continue;
    if (value != nullptr) {
      // A name with nothing after it answers false and leaves `args` as it was, the same as when
      // the name is absent.
      if (i + 1 >= args->size()) return false;
      *value = (*args)[i + 1];
      args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i) + 2);
    } else {
      args->erase(args->begin() + static_cast<long>(i));
    }
    return true;
  }
  return false;
}

}  // namespace

SupportOutput StandardOutput(bool json) {
  SupportOutput out;
  out.json = json;
  out.print = [](const std::string& text) { Print(text); };
  out.printError = [](const std::string& text) {
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
  };
  out.describeNextLoad = NextLoad;
  return out;
}

int RunSupportCommand(const std::string& command, std::vector<std::string> args, bool json) {
  const SupportOutput out = StandardOutput(json);
  const SupportPaths paths = LibraryPaths();
  if (command == "init") {
    if (!args.empty()) return Usage("init takes no arguments");
    return RunInit(paths, out);
  }
  if (command == "set" || command == "unset") {
    // Taken out before the count, so --force may stand anywhere: "set --force KEY 1" leaves KEY
    // and 1.
    const bool force = TakeOption(&args, "--force", nullptr);
    if (command == "set" && (args.empty() || args.size() > 2))
      return Usage("usage: zninfo set KEY [VALUE] [--force]");
    if (command == "unset" && args.size() != 1) return Usage("usage: zninfo unset KEY [--force]");
    return command == "set" ? RunSet(paths, out, args[0], args.size() == 2 ? args[1] : "", force)
                            : RunUnset(paths, out, args[0], force);
  }
  if (command == "log") {
    if (args.empty()) return RunLogList(paths, out);
    const std::string action = args[0];
    args.erase(args.begin());
    std::string tail;
    // For "follow" the option is left in place, so "follow 0 --tail 5" still has three arguments
    // and fails the count below.
    const bool hasTail = action == "show" && TakeOption(&args, "--tail", &tail);
    if ((action != "show" && action != "follow") || args.size() > 1)
      return Usage("usage: zninfo log [show [INDEX] [--tail N] | follow [INDEX]]");
    // Points into `args`, which must stay unchanged until the Run function returns.
    const std::string* index = args.empty() ? nullptr : &args[0];
    if (action == "follow") return RunLogFollow(paths, out, index);
    return RunLogShow(paths, out, index, hasTail ? strtoul(tail.c_str(), nullptr, 10) : 0);
  }
  return -1;
}

}  // namespace zn::zninfo
