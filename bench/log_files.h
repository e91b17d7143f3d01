// log_files.h - the files the log benchmarks write, per platform.
//
// The library's log file is made lazily, below the per-user app-data folder,
// so pointing that folder somewhere harmless before the first passing call is
// enough. The bare-write floor gets a file of its own in the same folder,
// opened the way the library opens its log file.

#ifndef ZNUTILS_BENCH_LOG_FILES_H
#define ZNUTILS_BENCH_LOG_FILES_H

#include <stddef.h>

#include <string>

namespace zn::bench {

// What LogWrite(false, "bench", "frame %d took %d us", 1234, 5678) writes.
inline constexpr char kLine[] = "bench  frame 1234 took 5678 us\r\n";
inline constexpr size_t kLineLength = sizeof(kLine) - 1;

// Before the first LogWrite: the app-data folder, the maker and log folders,
// no instance index left from elsewhere, and the bare file opened.
bool PrepareFiles();

// kLine handed to the system on the bare file, shared by every thread.
bool WriteBareLine();

// The same, inside the system's plain lock (a critical section without a
// spin count, a recursive pthread mutex): the floor for the log's lock, what
// the system's own lock costs when writers contend.
bool WriteBareLineUnderLock();

// A path in the benchmark's own folder, for peers that need a file.
std::string ScratchPath(const char* name);

// Closes the bare file and removes what can be removed.
void RemoveFiles();

}  // namespace zn::bench

#endif  // ZNUTILS_BENCH_LOG_FILES_H
