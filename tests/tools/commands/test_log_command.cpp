// test_log_command.cpp - "zninfo log" and "log show" run in processes of
// their own against real log files: what each file meets at the next start,
// a file that a process holds, tails of large files read from their end.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/commands/app_logs.h"
#include "tools/commands/zninfo_run.h"
#include "tools/host/file_users.h"
#include "zninfo/logs/log_tail.h"

namespace zn::test {
namespace {

using Json = nlohmann::json;
using lf_output::JsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

// A log folder that is missing comes with the first log line only when its
// maker folder is there: the library never makes that one.
TEST(SupportLog, AMissingLogFolderSaysWhetherALineWillMakeIt) {
  TestHome home;
  const ZninfoResult none = Zninfo(home, {"log"});
  EXPECT_EQ(none.exitCode, 0) << none.output;
  EXPECT_NE(none.output.find("no log line will make it: the library does not make the maker "
                             "folder"),
            std::string::npos)
      << none.output;
  EXPECT_NE(none.output.find("\"zninfo init\""), std::string::npos) << none.output;
  EXPECT_EQ(none.output.find("the first log line makes it"), std::string::npos) << none.output;

  std::filesystem::create_directories(home.makerFolder());
  const std::string waiting = JsonOf(Zninfo(home, {"--json", "log"})).value("listProblem", "");
  EXPECT_EQ(waiting, "it does not exist yet: the first log line makes it");
}

TEST(SupportLog, ListsEveryLogFileAndTheOneAProcessHolds) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  WriteFileBytes(home.logFolder() / "gpu-.txt", "unknown  one\r\n");
  WriteFileBytes(home.logFolder() / "gpu-big.txt", std::string(1048577, 'x'));
  WriteFileBytes(home.logFolder() / "gpu-7.txt", "a  1\r\nb  2\r\nc  3\r\n");
  WriteFileBytes(home.logFolder() / "notes.txt", "not a log");
  HeldAsTheLibraryHoldsIt held(home.logFolder() / "gpu-7.txt");
  ASSERT_TRUE(held.held());

  const ZninfoResult list = Zninfo(home, {"--json", "log"}, {{"zn_index", "7"}});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  const Json files = JsonOf(list)["files"];
  ASSERT_EQ(files.size(), 3u) << list.output;
  EXPECT_EQ(files[0]["name"], "gpu-.txt");
  EXPECT_EQ(files[0]["access"], SystemListsFileUsers() ? "free" : "unknown");
  EXPECT_EQ(files[1]["name"], "gpu-7.txt");
  EXPECT_EQ(files[1]["access"], SystemListsFileUsers() ? "held" : "unknown");
  EXPECT_EQ(files[1]["current"], true);
  EXPECT_EQ(files[2]["emptiedAtNextStart"], true);
  EXPECT_EQ(files[2]["size"], 1048577);

  // A held file is still read: zninfo shares it as the library allows.
  const ZninfoResult tail = Zninfo(home, {"log", "show", "--tail", "2"}, {{"zn_index", "7"}});
  EXPECT_EQ(tail.exitCode, 0) << tail.output;
  EXPECT_NE(tail.output.find("b  2\nc  3\n"), std::string::npos) << tail.output;
  const ZninfoResult other = Zninfo(home, {"log", "show", ""});
  EXPECT_NE(other.output.find("unknown  one\n"), std::string::npos) << other.output;
  const ZninfoResult refused = Zninfo(home, {"--json", "log", "show", "../x"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.output.find("refuses the instance index"), std::string::npos) << refused.output;
}

#ifdef _WIN32
// Whether this system opens a read-only file for writing anyway: Wine keeps
// the attribute as the Unix mode, which root writes through.
bool OpensReadOnlyForWriting(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}
#endif

struct ListedCase {
  const char* index;  // of gpu-<index>.txt
  size_t size;        // of x's
  // What else makes the file what the case is: false when this system
  // cannot (the case is left out). `undo` puts back what the test's
  // clean-up needs.
  std::function<bool(const std::filesystem::path&)> make;
  std::function<void(const std::filesystem::path&)> undo;
  const char* access;   // where the system lists which processes have a file open
  const char* problem;  // part of "accessProblem"; null: none
  bool emptied;
  bool libraryLogs;  // a library that starts now logs to it
  // The system under the tests lets the library write it anyway (set by
  // `make`), so what the library does shows nothing.
  bool libraryMayLog = false;
};

// What "zninfo log" says of each file is what a library that starts with its
// index then meets: a file of exactly 1 MiB is kept and one byte more is
// emptied; a file that the library cannot open says why; a lock of another
// kind than the library's keeps no library out.
TEST(SupportLog, SaysOfEachFileWhatTheNextStartMeets) {
  std::vector<int> locks;
  const auto none = [](const std::filesystem::path&) { return true; };
  const auto nothing = [](const std::filesystem::path&) {};
  std::vector<ListedCase> cases = {
      {"limit", 1048576, none, nothing, "free", nullptr, false, true},
      {"above", 1048577, none, nothing, "free", nullptr, true, true},
  };
#ifdef _WIN32
  cases.push_back({"readonly", 100,
                   [](const std::filesystem::path& path) {
                     return SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_READONLY) !=
                            FALSE;
                   },
                   [](const std::filesystem::path& path) {
                     SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
                   },
                   "cannot-open", "read-only", false, false});
#else
  // Root opens any file but an immutable one.
  cases.push_back({"immutable", 100,
                   [](const std::filesystem::path& path) {
                     return system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
                   },
                   [](const std::filesystem::path& path) {
                     system(("chattr -i '" + path.string() + "'").c_str());
                   },
                   "cannot-open", "Operation not permitted", false, false});
  // A POSIX record lock of this process's, which zninfo must not take for
  // the library's own lock.
  cases.push_back({"recordlock", 100,
                   [&locks](const std::filesystem::path& path) {
                     const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
                     struct flock lock = {};
                     lock.l_type = F_WRLCK;
                     lock.l_whence = SEEK_SET;
                     if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) return false;
                     locks.push_back(fd);
                     return true;
                   },
                   nothing, "free", nullptr, false, true});
#endif
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  std::vector<ListedCase> made;
  for (const ListedCase& c : cases) {
    const std::filesystem::path path = home.logFolder() / ("gpu-" + std::string(c.index) + ".txt");
    WriteFileBytes(path, std::string(c.size, 'x'));
    if (c.make(path)) {
      made.push_back(c);
#ifdef _WIN32
      made.back().libraryMayLog = !c.libraryLogs && OpensReadOnlyForWriting(path);
#endif
    } else {
      std::cout << "gpu-" << c.index << ".txt is left out: this system cannot make it so\n";
      std::filesystem::remove(path);
    }
  }
  const ZninfoResult list = Zninfo(home, {"--json", "log"});
  const ZninfoResult text = Zninfo(home, {"log"});
  std::vector<std::string> after;  // each file once a library has started with its index
  for (const ListedCase& c : made) {
    const std::filesystem::path path = home.logFolder() / ("gpu-" + std::string(c.index) + ".txt");
    home.RunProbe({"log-write", "-", "0", "1", "start", "line"}, {{"zn_index", c.index}});
    c.undo(path);
    after.push_back(ReadFileBytes(path));
  }
  for (const int fd : locks) close(fd);

  ASSERT_EQ(list.exitCode, 0) << list.output;
  const Json files = JsonOf(list)["files"];
  ASSERT_EQ(files.size(), made.size()) << list.output;
  for (size_t i = 0; i < made.size(); ++i) {
    const ListedCase& c = made[i];
    const Json* file = nullptr;
    for (const Json& f : files)
      if (f["index"] == c.index) file = &f;
    ASSERT_NE(file, nullptr) << c.index << " is not listed: " << list.output;
    EXPECT_EQ((*file)["size"], c.size) << c.index;
    EXPECT_EQ((*file)["emptiedAtNextStart"], c.emptied) << c.index;
    const bool listsUsers = SystemListsFileUsers() || std::string(c.access) != "free";
    EXPECT_EQ((*file)["access"], std::string(listsUsers ? c.access : "unknown"))
        << c.index << ": " << *file;
    if (c.problem != nullptr)
      EXPECT_NE((*file).value("accessProblem", Json("")).dump().find(c.problem), std::string::npos)
          << c.index << ": " << *file;
    // What zninfo said is what happened: the file was emptied for the line,
    // or kept with the line after it, or left as it was.
    const std::string line = "start  line\r\n";
    const std::string expected = !c.libraryLogs ? std::string(c.size, 'x')
                                 : c.emptied    ? line
                                                : std::string(c.size, 'x') + line;
    if (!c.libraryMayLog)
      EXPECT_TRUE(after[i] == expected) << c.index << ": " << after[i].size() << " bytes";
    const size_t row = text.output.find("gpu-" + std::string(c.index) + ".txt");
    ASSERT_NE(row, std::string::npos) << text.output;
    const std::string shown = text.output.substr(row, text.output.find('\n', row) - row);
    EXPECT_EQ(shown.find("emptied at the next start") != std::string::npos, c.emptied) << shown;
    if (std::string(c.access) == "cannot-open")
      EXPECT_NE(shown.find(std::string("cannot be opened: ")), std::string::npos) << shown;
  }
}

// "zninfo log show > saved.txt" saves the file: its bytes, CR LF and all,
// without the library's notices; --tail takes only a count of at least 1.
TEST(SupportLog, ShowGivesTheFilesBytesAndRefusesABadTail) {
  TestHome home;
  home.WriteSettings("gpu.info\ngpu.version = 2\n");
  std::filesystem::create_directories(home.logFolder());
  const std::string log = "a  1\r\nb  2\nc  3\r\r\nno end";
  WriteFileBytes(home.logFolder() / "gpu-.txt", log);
  EXPECT_EQ(home.RunProgram("zninfo", {"log", "show"}, kNoIndex).output, log);
  EXPECT_EQ(home.RunProgram("zninfo", {"log", "show", "--tail", "2"}, kNoIndex).output,
            "c  3\r\r\nno end");

  // A log that is not there is not one that cannot be read.
  const ProbeResult missing = home.RunProgram("zninfo", {"log", "show", "nosuch"}, kNoIndex, true);
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.output.find("no such log file"), std::string::npos) << missing.output;
  EXPECT_EQ(missing.output.find("cannot be read"), std::string::npos) << missing.output;

  const Json whole = JsonOf(Zninfo(home, {"--json", "log", "show"}));
  EXPECT_EQ(whole["linesAsked"], Json()) << whole.dump();
  EXPECT_EQ(whole["lines"].size(), 4u) << whole.dump();
  EXPECT_EQ(JsonOf(Zninfo(home, {"--json", "log", "show", "--tail", "3"}))["linesAsked"], 3);

  for (const char* tail : {"0", "-1", "18446744073709551616", "x"}) {
    const ZninfoResult text = Zninfo(home, {"log", "show", "--tail=" + std::string(tail)});
    EXPECT_EQ(text.exitCode, 2) << tail << ": " << text.output;
    EXPECT_EQ(text.output.find("a  1"), std::string::npos) << text.output;
    const ZninfoResult json =
        Zninfo(home, {"--json", "log", "show", "--tail=" + std::string(tail)});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_NE(JsonOf(json).value("error", "").find("--tail takes a count of lines"),
              std::string::npos)
        << json.output;
  }
}

// The tail of a log larger than zninfo would read whole comes from its end.
// The file is sparse: 300 MB that cost no disk. Read in this process, so
// that code which reads the file whole costs memory here, not the output
// of a zninfo that prints it all.
TEST(SupportLog, ShowTakesTheTailOfALargeLogFromItsEnd) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::filesystem::path path = home.logFolder() / "gpu-.txt";
  WriteFileBytes(path, "first  line\r\n");
  std::filesystem::resize_file(path, 300000000);
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << "\r\nrender  last but one\r\nrender  last\r\n";
  }
  const zninfo::LogTail tail = zninfo::ReadLogTail(path.string(), 2);
  ASSERT_TRUE(tail.read) << tail.why;
  EXPECT_EQ(tail.bytes, "render  last but one\r\nrender  last\r\n");
  EXPECT_EQ(tail.end, std::filesystem::file_size(path));
}

// A large log whose end is zeros without a line end, as a crash can leave
// it: the tail (of "log show" and of the report) is the last bytes of that
// line, marked as cut, and nothing before it is read. The file is sparse.
TEST(SupportLog, TheTailCutsALineLongerThanTheLibraryWrites) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::filesystem::path path = home.logFolder() / "gpu-.txt";
  WriteFileBytes(path, "first  line\r\nsecond  line\r\n");
  std::filesystem::resize_file(path, 300000000);
  const std::string cut = std::string(static_cast<size_t>(zninfo::kMaxLineBytes), '\0');

  const ProbeResult text = home.RunProgram("zninfo", {"log", "show", "--tail", "5"}, kNoIndex);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.output == zninfo::kCutLineMark + cut) << text.output.size() << " bytes";
  const Json json = JsonOf(Zninfo(home, {"--json", "log", "show", "--tail", "5"}));
  EXPECT_EQ(json["firstLineCut"], true) << json.dump().substr(0, 300);
  ASSERT_EQ(json["lines"].size(), 1u);
  EXPECT_TRUE(json["lines"][0] == zninfo::kCutLineMark + cut);
  const Json report =
      JsonOf(Zninfo(home, {"--json", "report"}, {{"zn_index", ""}, {"DISPLAY", ""}}));
  EXPECT_EQ(report["logTail"]["firstLineCut"], true) << report.dump().substr(0, 300);
  EXPECT_EQ(report["logTail"]["lines"].size(), 1u);
}

// "log show" without --tail copies the file's bytes whatever its size,
// never holding it whole; as lines (--json) a file above what zninfo takes
// whole is refused, with what to do instead.
TEST(SupportLog, ShowCopiesAFileOfAnySizeAndJsonSaysWhereItStops) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::string log = ApplicationLog(zninfo::kMaxWholeLogBytes + 100000, "render") + "end\n";
  WriteFileBytes(home.logFolder() / "gpu-.txt", log);
  const ProbeResult text = home.RunProgram("zninfo", {"log", "show"}, kNoIndex);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.output == log) << text.output.size() << " of " << log.size() << " bytes";
  const ZninfoResult json = Zninfo(home, {"--json", "log", "show"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_NE(JsonOf(json).value("error", "").find("--tail N gives its last lines"),
            std::string::npos)
      << json.output.substr(0, 500);
}

#ifdef _WIN32
// A log file whose name no UTF-8 spells is listed, not a crash.
TEST(SupportLog, AFileNameThatIsNotUtf16IsListedAndReported) {
  TestHome home;
  home.WriteSettings("gpu.info\r\n");
  std::filesystem::create_directories(home.logFolder());
  const std::wstring name = (home.logFolder() / "gpu-").wstring() + L"\xDC00.txt";
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  // Wine takes no such name (and shows a Unix name that is not UTF-8 with
  // U+FFFD in place of its bytes), so only Windows itself runs this.
  if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the file system takes no such name";
  CloseHandle(file);
  WriteFileBytes(home.logFolder() / "gpu-.txt", "unknown  line\r\n");
  const ZninfoResult list = Zninfo(home, {"--json", "log"});
  EXPECT_EQ(list.exitCode, 0) << list.output;
  const Json files = JsonOf(list)["files"];
  ASSERT_EQ(files.size(), 2u) << list.output;
  bool listed = false;
  for (const Json& f : files) listed = listed || f.value("nameNotUtf16", false);
  EXPECT_TRUE(listed) << list.output;
  const ZninfoResult report = Zninfo(home, {"report"}, {{"zn_index", ""}, {"DISPLAY", ""}});
  EXPECT_EQ(report.exitCode, 0) << report.output;
  EXPECT_NE(report.output.find("unknown  line"), std::string::npos) << report.output;
  DeleteFileW(name.c_str());
}
#endif

}  // namespace
}  // namespace zn::test
