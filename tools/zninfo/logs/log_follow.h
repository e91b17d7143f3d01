// log_follow.h - a log file followed as it is written: it grows, is emptied,
// is replaced under its name or is removed and comes back.
//
// Log files are read with every kind of sharing allowed, so that reading one
// never keeps the library from opening it.

#ifndef ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FOLLOW_H
#define ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FOLLOW_H

#include <stddef.h>

#include <chrono>
#include <functional>
#include <string>

namespace zn::zninfo {

// Passes on (through `emit`) the last `initialLines` lines of `path`, read
// from its end, then each line appended to it as it is written, polling
// every `interval`, until `keepGoing` says no: the file's bytes, line ends
// and all, so that what is emitted is what the file holds. A line is passed
// on once its line end has arrived (one longer than kMaxLineBytes in pieces
// of that size). Each poll reads and passes on the new bytes a block at a
// time, so that following holds one block and one unended line, however much
// the file grows. What was read is what counts, so a line that arrives during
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

#endif  // ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_FOLLOW_H
