// log_copy.h - a whole log file, of any size, handed on a block at a time.
//
// Log files are read with every kind of sharing allowed, so that reading one
// never keeps the library from opening it.

#ifndef ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_COPY_H
#define ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_COPY_H

#include <functional>
#include <string>

namespace zn::zninfo {

// The bytes of the log file at `path`, up to the size it had when opened,
// handed to `write` a block at a time, so that a file of any size costs one
// block of memory. False, with the reason, when it cannot be opened or read
// (`exists` false: there is no such file); some bytes may have been handed
// on by then.
bool CopyLogFile(const std::string& path, const std::function<void(const std::string&)>& write,
                 bool* exists, std::string* why);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_LOGS_LOG_COPY_H
