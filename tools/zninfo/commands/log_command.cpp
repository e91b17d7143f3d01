// log_command.cpp - "zninfo log", "log show" and "log follow": the log
// files, one of them, or its lines as they are written.

#include <CLI/CLI.hpp>

#include <stdint.h>

#include <memory>
#include <optional>

#include "paths/log_file_name.h"
#include "zninfo/commands/command.h"
#include "zninfo/commands/support_commands.h"
#include "zninfo/host/files.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library_paths.h"
#include "zninfo/logs/log_copy.h"
#include "zninfo/logs/log_folder.h"
#include "zninfo/logs/log_follow.h"
#include "zninfo/logs/log_tail.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

constexpr size_t kFollowStartLines = 10;

// Where the log folder's path does not fit, the library logs nowhere: no
// folder of the file system's root stands in for it.
const char kLogFolderTooLong[] =
    "its path does not fit in 1023 characters, so the library writes no log file";

// The log file of `index` (null: the current instance's); false, with the
// reason, when the library would refuse that index.
bool LogFileFor(const SupportPaths& paths, const std::string* index, std::string* path,
                std::string* why) {
  const std::string chosen = index != nullptr ? *index : paths.index;
  const paths::IndexCheck check =
      paths::CheckInstanceIndex(chosen.c_str(), paths.logFolder.c_str());
  if (check.refusal != paths::IndexRefusal::kNone) {
    char reason[256];
    paths::DescribeIndexCheck(check, reason, sizeof(reason));
    *why = "the library refuses the instance index \"" + chosen + "\": it " + reason;
    return false;
  }
  *path = LogFilePath(paths.logFolder, chosen);  // none without a log folder
  if (path->empty()) {
    *why = "the log file's path for the instance index \"" + chosen +
           "\" is longer than the library takes";
    return false;
  }
  return true;
}

// A text option that tells "not given" from "given empty": INDEX "" is the
// log file of an unset zn_index.
struct IndexArgument {
  std::string value;
  CLI::Option* option = nullptr;
  const std::string* Get() const {
    return option != nullptr && option->count() > 0 ? &value : nullptr;
  }
};

}  // namespace

Json LogFilesOf(const SupportPaths& paths, bool* failed) {
  std::vector<LogFileInfo> files;
  std::string why;
  // No log folder of that name, but none of the root's either.
  if (paths.logFolder.empty()) {
    *failed = false;
    return LogFilesJson("", false, kLogFolderTooLong, files, LogFileName(paths.index));
  }
  const bool listed = ListLogFiles(paths.logFolder, &files, &why);
  const bool missing = !listed && !platform::PathExists(paths.logFolder.c_str());
  // The library makes the log folder with its first line, but never the
  // maker folder above it: without that one no line ever comes.
  if (missing)
    why = platform::PathExists(paths.makerFolder.c_str())
              ? "it does not exist yet: the first log line makes it"
              : "it does not exist, and no log line will make it: the library does not make "
                "the maker folder " +
                    paths.makerFolder +
                    "; \"zninfo init\" or \"zninfo set gpu.trace_all\" makes it";
  *failed = !listed && !missing;
  return LogFilesJson(paths.logFolder, listed, why, files, LogFileName(paths.index));
}

Json TailOf(const std::string& path, size_t lines, std::string* shown) {
  LogTail tail = ReadLogTail(path, lines);
  std::vector<std::string> last = LastLines(tail.bytes, lines == 0 ? SIZE_MAX : lines);
  if (tail.cut && !last.empty()) last.front().insert(0, kCutLineMark);
  Json json = LogTailJson(path, tail.exists, tail.read ? std::string() : tail.why, last, lines);
  json["firstLineCut"] = tail.cut;
  if (shown != nullptr) *shown = (tail.cut ? kCutLineMark : "") + std::move(tail.bytes);
  return json;
}

void AddLogCommand(CommandList* commands) {
  struct LogArguments {
    CLI::App* show = nullptr;
    CLI::App* follow = nullptr;
    IndexArgument showIndex, followIndex;
    // Taken as text, so that 0, a sign or an overflow is refused with a
    // reason rather than read as some other count.
    IndexArgument tail;
    std::string shown;            // the bytes "log show" prints
    CLI::Option* json = nullptr;  // zninfo's own --json
  };
  auto args = std::make_shared<LogArguments>();
  Command log{
      "log",
      "the log files: size, last write, whether a process holds one, whether the next start "
      "empties it",
      [args](CLI::App& command) {
        command.require_subcommand(0, 1);
        args->json = command.get_parent()->get_option("--json");
        args->show = command.add_subcommand("show", "a log file, or its last lines");
        args->show->fallthrough();
        args->showIndex.option = args->show->add_option(
            "INDEX", args->showIndex.value, "the instance index (default: the current zn_index)");
        args->tail.option =
            args->show
                ->add_option("--tail", args->tail.value, "only the last N lines (N at least 1)")
                ->type_name("N");
        args->follow = command.add_subcommand(
            "follow", "the last lines, then each line as it is written, until interrupted");
        args->follow->fallthrough();
        args->followIndex.option = args->follow->add_option(
            "INDEX", args->followIndex.value, "the instance index (default: the current zn_index)");
      },
      [args](Library*) {
        if (args->show->parsed())
          return BuildLogShowReport(LibraryPaths(), args->showIndex.Get(), args->tail.Get(),
                                    &args->shown);
        return BuildLogListReport(LibraryPaths());
      },
      // The file's own bytes, so that "zninfo log show > saved.txt" saves the
      // file; the library's notices are left out of it.
      [args](const Json& report) {
        return args->show->parsed() ? args->shown : LogFilesText(report);
      },
      false};
  log.showsNotices = true;
  log.usageError = [args]() -> std::string {
    size_t count = 0;
    std::string why;
    if (args->show->parsed() && args->tail.Get() != nullptr &&
        !ParseLineCount(*args->tail.Get(), &count, &why))
      return why;
    return std::string();
  };
  log.stream = [args](Library*, Streams* streams) -> std::optional<int> {
    if (args->show->parsed()) {
      // The whole file as text is its bytes, copied as they are read; what
      // cannot be copied is said by the report, as under --json.
      if (args->tail.Get() != nullptr || args->json->count() > 0) return std::nullopt;
      std::string path, why;
      if (!LogFileFor(LibraryPaths(), args->showIndex.Get(), &path, &why)) return std::nullopt;
      bool exists = false, copied = false;
      const bool done = CopyLogFile(
          path,
          [&](const std::string& bytes) {
            copied = true;
            streams->Write(bytes);
          },
          &exists, &why);
      if (done) return kExitOk;
      if (!copied) return std::nullopt;
      streams->Write("zninfo log: " + path + ": cannot be read: " + why + "\n", true);
      return kExitFailed;
    }
    if (!args->follow->parsed()) return std::nullopt;
    std::string path, why;
    if (!LogFileFor(LibraryPaths(), args->followIndex.Get(), &path, &why)) {
      streams->Write("zninfo log follow: " + why + "\n", true);
      return kExitFailed;
    }
    streams->Write("following " + path + " (Ctrl+C stops)\n", true);
    // The file's bytes, as "log show" prints them: "log follow > copy.txt"
    // copies what it follows.
    FollowLogFile(
        path, kFollowStartLines, [streams](const std::string& bytes) { streams->Write(bytes); },
        [streams](const std::string& notice) {
          streams->Write("zninfo log follow: " + notice + "\n", true);
        },
        // Following ends when what it prints can no longer be written.
        [streams] { return streams->OutputProblem().empty(); });
    return kExitOk;
  };
  commands->push_back(std::move(log));
}

Report BuildLogListReport(const SupportPaths& paths) {
  Report report;
  bool failed = false;
  report.json = LogFilesOf(paths, &failed);
  if (failed) report.exitStatus = kExitFailed;
  return report;
}

Report BuildLogShowReport(const SupportPaths& paths, const std::string* index,
                          const std::string* tail, std::string* shown) {
  Report report;
  std::string path, why;
  size_t count = 0;
  if (tail != nullptr && !ParseLineCount(*tail, &count, &why)) {
    report.json = {{"file", nullptr}, {"error", why}};
    report.exitStatus = kExitFailed;
    return report;
  }
  if (!LogFileFor(paths, index, &path, &why)) {
    report.json = {{"file", nullptr}, {"error", why}};
    report.exitStatus = kExitFailed;
    return report;
  }
  report.json = TailOf(path, count, shown);
  if (!report.json["exists"].get<bool>())
    report.json["error"] = path + ": no such log file";
  else if (report.json["readProblem"].is_string())
    report.json["error"] =
        path + ": cannot be read: " + report.json["readProblem"].get<std::string>();
  if (report.json.contains("error")) report.exitStatus = kExitFailed;
  return report;
}

}  // namespace zn::zninfo
