// lock_candidates_posix.cpp - pthread mutexes around the bare write: the
// plain recursive mutex, the same mutex tried 1000 times before it sleeps
// (the log's lock until now), and glibc's adaptive mutex, which spins a
// bounded, self-tuned while.

#include <pthread.h>

#include "lock_candidates.h"
#include "log_files.h"

namespace zn::bench {
namespace {

pthread_mutex_t g_recursive;
pthread_mutex_t g_adaptive;

void InitMutex(pthread_mutex_t* mutex, int type) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, type);
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void InitRecursive() { InitMutex(&g_recursive, PTHREAD_MUTEX_RECURSIVE); }
void InitAdaptive() { InitMutex(&g_adaptive, PTHREAD_MUTEX_ADAPTIVE_NP); }

bool WriteUnder(pthread_mutex_t* mutex) {
  const bool written = WriteBareLine();
  pthread_mutex_unlock(mutex);
  return written;
}

bool PlainMutex() {
  pthread_mutex_lock(&g_recursive);
  return WriteUnder(&g_recursive);
}

bool TriedMutex() {
  for (int spin = 0; spin < 1000; ++spin) {
    if (pthread_mutex_trylock(&g_recursive) == 0) return WriteUnder(&g_recursive);
    __builtin_ia32_pause();
  }
  pthread_mutex_lock(&g_recursive);
  return WriteUnder(&g_recursive);
}

bool AdaptiveMutex() {
  pthread_mutex_lock(&g_adaptive);
  return WriteUnder(&g_adaptive);
}

}  // namespace

const LockCandidate kLockCandidates[] = {
    {"PlainMutex", InitRecursive, PlainMutex},
    {"MutexTried1000", InitRecursive, TriedMutex},
    {"AdaptiveMutex", InitAdaptive, AdaptiveMutex},
};
const size_t kLockCandidateCount = sizeof(kLockCandidates) / sizeof(kLockCandidates[0]);

}  // namespace zn::bench
