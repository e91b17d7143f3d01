// read_hook.h - the log tests' hook on the fake platform's reads: how many
// there were, and bytes that arrive in the followed file as one begins.
//
// Shared by the tail's tests and the follow's, which count the reads of one
// run; inline, so that both files of the test program see the same ones.

#ifndef ZNUTILS_TESTS_TOOLS_LOGS_READ_HOOK_H
#define ZNUTILS_TESTS_TOOLS_LOGS_READ_HOOK_H

#include <string>

#include "fake/fake_platform.h"

namespace zn::zninfo {

// What the hook below does while a block of the followed file is read.
inline std::string* g_growing = nullptr;  // the followed file's content
inline std::string g_arrivesDuringRead;   // appended as the next read begins
inline int g_reads = 0;

inline void OnRead(fake::HookedCall call) {
  if (call != fake::HookedCall::kReadSome) return;
  ++g_reads;
  if (g_growing != nullptr && !g_arrivesDuringRead.empty()) {
    *g_growing += g_arrivesDuringRead;
    g_arrivesDuringRead.clear();
  }
}

}  // namespace zn::zninfo

#endif  // ZNUTILS_TESTS_TOOLS_LOGS_READ_HOOK_H
