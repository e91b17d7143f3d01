// log_files.h - the log folder as support people look at it: which log files
// there are, which a process holds, and what they say.
//
// Log files are read with every kind of sharing allowed, so that reading one
// never keeps the library from opening it; whether a process holds one is
// asked of the system without opening it for writing (ProbeLogFile).

#ifndef ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FILES_H
#define ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FILES_H

#include <stdint.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "zninfo/host/host.h"

namespace zn::zninfo {

struct LogFileInfo {
  std::string name;   // "gpu-7.txt"
  std::string index;  // "7"; empty for "gpu-.txt"
  std::string path;
  uint64_t size = 0;
  bool timeKnown = false;
  int64_t lastWrite = 0;  // seconds since 1970-01-01 UTC
  LogFileAccess access = LogFileAccess::kCannotOpen;
  std::string accessWhy;            // kCannotOpen: the system's reason
  bool emptiedAtNextStart = false;  // above 1 MiB: the next process to open it empties it
  bool nameNotUtf16 = false;        // `name` has U+FFFD for a lone surrogate; no `path`
};

// Whether the library's first log line can reach the log file: the maker
// folder must exist (the library never makes it), the log folder must exist
// or be makeable in it, and the file must exist and be writable or be
// makeable in the log folder. Asked without making anything.
struct LogPlace {
  bool writable = true;
  std::string problem;  // what cannot be made or written, when not writable
  std::string why;      // the system's reason; empty when there is none to give
};
LogPlace CheckLogPlace(const std::string& makerFolder, const std::string& logFolder,
                       const std::string& file);

// The index in a log file's name: "7" for "gpu-7.txt". False for other names.
bool LogFileIndex(const std::string& name, std::string* index);

// Every gpu-*.txt in `folder` (UTF-8), by name. False, with the system's
// reason, when the folder cannot be listed.
bool ListLogFiles(const std::string& folder, std::vector<LogFileInfo>* files, std::string* why);

// "2026-12-22 18:43:14 UTC".
std::string UtcText(int64_t secondsSince1970);

// The most of one line that a tail holds: twice the longest line the library
// writes (8191 bytes, its end included). A longer one (a crash can leave a
// run of zeros without a line end) is cut to its last bytes, and nothing
// before it is read.
inline constexpr uint64_t kMaxLineBytes = 16384;

// Put before a cut line where it is shown.
inline constexpr char kCutLineMark[] = "[zninfo: cut to the last 16384 bytes of a longer line] ";

// A log file's last lines as its bytes, line ends and all.
struct LogTail {
  bool exists = false;  // false: there is no such file
  bool read = false;    // false: it cannot be read (`why`)
  std::string why;
  std::string bytes;  // the lines asked for, exactly as the file holds them
  bool cut = false;   // the first line of `bytes` is the end of a longer one
  uint64_t end = 0;   // the offset in the file where `bytes` end
  platform::FileIdentity identity;
};

// The most of a log file that is read whole (the lines of "--json log show"
// without --tail), and about the most that a tail holds; the text of "log
// show" without --tail copies a file of any size.
inline constexpr uint64_t kMaxWholeLogBytes = 16 * 1024 * 1024;

// The last `count` lines of the log file at `path` (0: the whole file, which
// is not read when it holds more than kMaxWholeLogBytes), counted as
// LastLines counts them. Read backwards from the end in blocks of `block` bytes, each
// read and searched once, so that the tail of a large log costs no more than
// the tail; a line longer than kMaxLineBytes is cut (`cut`), and then it is
// the first line given, even if fewer than `count` were found. Lines that
// hold more than kMaxWholeLogBytes are not read (`why` says so).
LogTail ReadLogTail(const std::string& path, size_t count, uint32_t block = 65536);

// The bytes of the log file at `path`, up to the size it had when opened,
// handed to `write` a block at a time, so that a file of any size costs one
// block of memory. False, with the reason, when it cannot be opened or read
// (`exists` false: there is no such file); some bytes may have been handed
// on by then.
bool CopyLogFile(const std::string& path, const std::function<void(const std::string&)>& write,
                 bool* exists, std::string* why);

// "--tail N": a count of lines of at least 1, in decimal digits. False, with
// the reason, for anything else (0, a sign, a count that does not fit).
bool ParseLineCount(const std::string& text, size_t* count, std::string* why);

// Where the last `count` lines of `text` start (0: all of it), as LastLines
// counts them.
size_t TailStart(const std::string& text, size_t count);

// The last `count` lines of a log text, without their line ends (CR LF or LF).
std::vector<std::string> LastLines(const std::string& text, size_t count);

// The tag of a log line ("<tag>  <message>"); false when the line has none.
bool SplitLogLine(const std::string& line, std::string* tag, std::string* message);

// Passes on (through `emit`) the last `initialLines` lines of `path`, read
// from its end, then each line appended to it as it is written, polling
// every `interval`, until `keepGoing` says no: the file's bytes, line ends
// and all, so that what is emitted is what the file holds. A line is passed
// on once its line end has arrived (one longer than kMaxLineBytes in pieces
// of that size). What was read is what counts, so a line that arrives during
// a read is passed on once. A file that is emptied (as a new process does
// above 1 MiB) - even one that has grown past the old position by the next
// poll, found because the bytes just before that position changed - or
// replaced under its name by another (found by its identity, not by its
// size), is followed from its start; a missing one is waited for. An
// unended last line of a file that is gone is dropped, never joined to the
// next file's first line. `notice` gets what happened to the file itself.
void FollowLogFile(const std::string& path, size_t initialLines,
                   const std::function<void(const std::string&)>& emit,
                   const std::function<void(const std::string&)>& notice,
                   const std::function<bool()>& keepGoing,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(200));

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FILES_H
