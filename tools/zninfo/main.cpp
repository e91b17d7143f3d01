// main.cpp - zninfo, the diagnostic tool of the znutils library.
//
// zninfo loads the library exactly as a module of the rendering layer finds
// it, so what it reports is what the loaded library holds: it is the tool
// that support people run to see whether their settings file was understood
// and where the log goes, and that module developers run to see what the
// library makes of a driver.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zninfo/commands/command.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library.h"
#include "zninfo/output/json_text.h"
#include "zninfo/report/redact.h"

namespace zn::zninfo {
namespace {

const char kDescription[] =
    "zninfo: what the znutils library holds and what it makes of its settings file.\n"
    "Without a command: maker folder, settings file, configuration, log file, system.\n"
    "Exit status: 0 ok; 1 the settings file is read with warnings; 2 it is present but\n"
    "not read, a file is missing, the library or an OpenGL context cannot be had, or\n"
    "the command line is wrong.";

std::string NoticesText(const Json& report) {
  const Json& notices = report["notices"];
  std::string t;
  if (!notices.empty()) {
    t += "\nPrinted by the library (not part of this report)\n";
    for (const Json& line : notices) t += "  " + Visible(line.get<std::string>()) + "\n";
  }
  if (report.contains("noticesMissed"))
    t += "\nNote: " + report["noticesMissed"].get<std::string>() + "\n";
  return t;
}

// "--json" anywhere before "--": CLI11 may fail before it has set the flag.
bool AsksForJson(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--json") return true;
  }
  return false;
}

// A failure before or outside any command's report, with the members that
// every report has.
Json FailureJson(const std::string& why) {
  return Json{{"error", why}, {"library", nullptr}, {"notices", Json::array()}};
}

int Run(const Command& command, bool json, Streams* streams) {
  std::string why;
  // Loaded for every command, so that every report holds what the library
  // printed while loading.
  std::unique_ptr<Library> library = Library::Load(streams, &why);
  if (command.stream) {
    if (const std::optional<int> status = command.stream(library.get(), streams)) return *status;
  }
  Report report;
  if (library == nullptr && command.needsLibrary) {
    report.json["error"] = "the library cannot be loaded: " + why;
    report.exitStatus = kExitFailed;
  } else {
    report = command.build(library.get());
  }
  // A report that composes others (zninfo report) has a library section of
  // its own; an edit's "status" says what was done to the file, so it is no
  // sign of one.
  if (!report.json.contains("library"))
    report.json["library"] = library != nullptr ? Json(library->path()) : Json(nullptr);
  // A report may have taken the notices so far already, to show them itself.
  Json notices = report.json.contains("notices") ? report.json["notices"] : Json::array();
  if (library != nullptr)
    for (std::string& line : library->TakeNotices()) notices.push_back(std::move(line));
  report.json["notices"] = notices;
  const std::string missed = library != nullptr ? library->NoticeProblem() : std::string();
  if (!missed.empty()) report.json["noticesMissed"] = missed;

  if (report.redaction) report.json = Redacted(report.json, *report.redaction);
  // The text as a whole too: its rendering adds texts of its own.
  const auto text = [&](const std::string& t) {
    return report.redaction ? Redact(t, *report.redaction) : t;
  };
  if (json) {
    streams->Write(DumpJson(report.json));
  } else if (report.json.contains("error")) {
    streams->Write(text("zninfo" + (command.name.empty() ? "" : " " + command.name) + ": " +
                        report.json["error"].get<std::string>() + "\n" + NoticesText(report.json)),
                   true);
  } else {
    streams->Write(text(command.renderText(report.json) +
                        (command.showsNotices ? std::string() : NoticesText(report.json))));
  }
  return report.exitStatus;
}

int Answer(int argc, char** argv, Streams& streams) {
  CommandList commands;
  AddStatusCommand(&commands);
  AddCheckCommand(&commands);
  AddGpuCommand(&commands);
  AddEditCommands(&commands);
  AddLogCommand(&commands);
  AddReportCommand(&commands);

  CLI::App app(kDescription, "zninfo");
  app.set_version_flag(
      "--version",
      [] {
        return "zninfo " ZNINFO_VERSION " (" ZNINFO_FLAVOUR ", build " + BuildIdentity() + ")";
      },
      "zninfo's version, flavour and build identity");
  bool json = false;
  app.add_flag("--json", json, "one JSON object instead of text");
  app.require_subcommand(0, 1);
  const Command* chosen = nullptr;
  std::vector<std::pair<CLI::App*, const Command*>> subcommands;
  for (const Command& command : commands) {
    if (command.name.empty()) {
      chosen = &command;  // the default
      continue;
    }
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    sub->fallthrough();  // --json after the command's name too
    if (command.addArguments) command.addArguments(*sub);
    subcommands.emplace_back(sub, &command);
  }

  const std::vector<std::string> given = CommandLineArguments(argc, argv);
  try {
    // CLI11 takes a vector of arguments last first.
    std::vector<std::string> arguments = given;
    std::reverse(arguments.begin(), arguments.end());
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    // A wrong command line, help and version are answered before the library
    // is loaded; under --json, as one object with the members that every
    // report has, like every other answer.
    if (json || AsksForJson(given)) {
      if (error.get_exit_code() != 0) {
        streams.Write(DumpJson(FailureJson(error.what())));
        return kExitFailed;
      }
      std::ostringstream help, unused;
      app.exit(error, help, unused);
      Json answer = dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr
                        ? Json{{"version", ZNINFO_VERSION}}
                        : Json{{"help", help.str()}};
      answer["library"] = nullptr;
      answer["notices"] = Json::array();
      streams.Write(DumpJson(answer));
      return kExitOk;
    }
    const int status = app.exit(error);
    return status == 0 ? kExitOk : kExitFailed;
  }
  for (const auto& [sub, command] : subcommands)
    if (sub->parsed()) chosen = command;
  // Refused by the command itself: answered as a wrong command line is,
  // before the library is loaded.
  if (chosen->usageError) {
    const std::string why = chosen->usageError();
    if (!why.empty()) {
      if (json)
        streams.Write(DumpJson(FailureJson(why)));
      else
        streams.Write("zninfo " + chosen->name + ": " + why + "\n", true);
      return kExitFailed;
    }
  }
  try {
    return Run(*chosen, json, &streams);
  } catch (const std::exception& error) {
    // A fault of zninfo's own: said, in the form that was asked for, rather
    // than ending without a word.
    const std::string why = std::string("zninfo failed: ") + error.what();
    if (json)
      streams.Write(DumpJson(FailureJson(why)));
    else
      streams.Write("zninfo: " + why + "\n", true);
    return kExitFailed;
  }
}

int Main(int argc, char** argv) {
  if (RunAsConsoleKeeper(argc, argv)) return kExitOk;
  Streams streams;
  const int status = Answer(argc, argv, streams);
  // An answer that did not reach its reader (a full disk, a closed pipe) is
  // a failure, however the command went; the help and usage texts go
  // through std::cout.
  std::string lost = streams.OutputProblem();
  if (lost.empty() && !std::cout.flush()) lost = LastSystemError();
  if (lost.empty()) return status;
  streams.Write("zninfo: the output cannot be written: " + lost + "\n", true);
  return kExitFailed;
}

}  // namespace
}  // namespace zn::zninfo

int main(int argc, char** argv) { return zn::zninfo::Main(argc, argv); }
