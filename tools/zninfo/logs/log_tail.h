// log_tail.h - the end of a log file as it is shown: its last lines, read
// backwards from its end, and the counting and tags of its lines.
//
// Log files are read with every kind of sharing allowed, so that reading one
// never keeps the library from opening it.

#ifndef ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_TAIL_H
#define ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_TAIL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "zninfo/host/files.h"

namespace zn::zninfo {

// The most of one line that a tail holds: twice the longest line the library
// writes (8191 bytes, its end included). A longer one (a crash can leave a
// run of zeros without a line end) is cut to its last bytes, and nothing
// before it is read.
inline constexpr uint64_t kMaxLineBytes = 16384;

// Put before a cut line where it is shown.
inline constexpr char kCutLineMark[] = "[zninfo: the end of a line longer than 16384 bytes] ";

// A log file's last lines as its bytes, line ends and all.
struct LogTail {
  bool exists = false;  // false: there is no such file
  bool read = false;    // false: it cannot be read (`why`)
  std::string why;
  bool notAFile = false;  // what is there is no regular file (`why` says what)
  std::string bytes;      // the lines asked for, exactly as the file holds them
  bool cut = false;       // the first line of `bytes` is the end of a longer one
  uint64_t end = 0;       // the offset in the file where `bytes` end
  FileIdentity identity;
};

// The most of a log file that is read whole (the lines of "--json log show"
// without --tail), and about the most that a tail holds; the text of "log
// show" without --tail copies a file of any size.
inline constexpr uint64_t kMaxWholeLogBytes = 16 * 1024 * 1024;

// The last `count` lines of the log file at `path` (0: the whole file, which
// is not read when it holds more than kMaxWholeLogBytes), counted as
// LastLines counts them. Read backwards from the end in blocks of `block` bytes, each
// read and searched once, so that the tail of a large log costs no more than
// the tail; a line longer than kMaxLineBytes is cut (`cut`) to its last
// kMaxLineBytes, widened back to the start of a word that the cut would
// split (a name is shown whole, so --redact takes it out), and then it is
// the first line given, even if fewer than `count` were found. Lines that
// hold more than kMaxWholeLogBytes are not read (`why` says so).
LogTail ReadLogTail(const std::string& path, size_t count, uint32_t block = 65536);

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

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_TAIL_H
