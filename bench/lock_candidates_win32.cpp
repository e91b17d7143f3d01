// lock_candidates_win32.cpp - the system's locks around the bare WriteFile:
// a critical section without and with a spin count, the critical section
// tried 4000 times before it queues (the log's lock until now), and a slim
// reader/writer lock taken exclusively.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "lock_candidates.h"
#include "log_files.h"

namespace zn::bench {
namespace {

CRITICAL_SECTION g_plain;
CRITICAL_SECTION g_spinCount;
CRITICAL_SECTION g_tried;
SRWLOCK g_slim = SRWLOCK_INIT;

void InitPlain() { InitializeCriticalSection(&g_plain); }
void InitSpinCount() { InitializeCriticalSectionAndSpinCount(&g_spinCount, 4000); }
void InitTried() { InitializeCriticalSection(&g_tried); }
void InitSlim() {}

bool WriteUnder(CRITICAL_SECTION* section) {
  const bool written = WriteBareLine();
  LeaveCriticalSection(section);
  return written;
}

bool PlainSection() {
  EnterCriticalSection(&g_plain);
  return WriteUnder(&g_plain);
}

bool SpinCountSection() {
  EnterCriticalSection(&g_spinCount);
  return WriteUnder(&g_spinCount);
}

bool TriedSection() {
  for (int attempt = 0; attempt < 4000; ++attempt) {
    if (TryEnterCriticalSection(&g_tried) != FALSE) return WriteUnder(&g_tried);
    YieldProcessor();
  }
  EnterCriticalSection(&g_tried);
  return WriteUnder(&g_tried);
}

bool SlimLock() {
  AcquireSRWLockExclusive(&g_slim);
  const bool written = WriteBareLine();
  ReleaseSRWLockExclusive(&g_slim);
  return written;
}

}  // namespace

const LockCandidate kLockCandidates[] = {
    {"PlainCriticalSection", InitPlain, PlainSection},
    {"CriticalSectionSpinCount4000", InitSpinCount, SpinCountSection},
    {"CriticalSectionTried4000", InitTried, TriedSection},
    {"SlimLockExclusive", InitSlim, SlimLock},
};
const size_t kLockCandidateCount = sizeof(kLockCandidates) / sizeof(kLockCandidates[0]);

}  // namespace zn::bench
