// lock_candidates.h - the locks the log could take around its one write.
//
// Each candidate wraps the bare write of log_files.h in one of the system's
// locks, made and taken in one particular way, so that bench_locks can run
// them all at every number of writers and cores. The log's own lock is the
// one that does best across all of them; the others stay here as the
// measurements that ruled them out.

#ifndef ZNUTILS_BENCH_LOCK_CANDIDATES_H
#define ZNUTILS_BENCH_LOCK_CANDIDATES_H

#include <stddef.h>

namespace zn::bench {

struct LockCandidate {
  const char* name;
  void (*init)();
  // Writes kLine to the bare file under the candidate's lock.
  bool (*writeLine)();
};

// The candidates of this platform.
extern const LockCandidate kLockCandidates[];
extern const size_t kLockCandidateCount;

}  // namespace zn::bench

#endif  // ZNUTILS_BENCH_LOCK_CANDIDATES_H
