// lock_spin.h - the spin count of the library's lock, from the process's affinity.
//
// The lock's one holder today, the log, holds it for one write; a waiter
// that spins while the owner writes on another core takes the lock as it
// comes free instead of sleeping until it is woken (bench_locks under Wine, 2 cores: 2 to 4
// writers at 1.8-2.1 us a line against 3.1-8.0 us without a spin count, and
// less CPU). On one core the owner cannot write while a waiter spins: there
// the spin count made 2 to 16 writers 5-48% slower, so the section gets
// none. More cores showed no difference either way.
//
// No Windows header here, so that the decision is tested natively too.

#ifndef ZNUTILS_PLATFORM_WIN32_LOCK_SPIN_H
#define ZNUTILS_PLATFORM_WIN32_LOCK_SPIN_H

#include <stdint.h>

namespace zn::platform {

constexpr uint32_t kLockSpinCount = 4000;

// `processMask` is the process's affinity mask (the host's, a job's, or
// taskset's under Wine; not the machine's, which would spin for a process
// confined to one core too), 0 when it could not be read: then the process
// is taken to have more than one core, as nearly every machine has.
constexpr uint32_t LockSpinCount(uint64_t processMask) {
  const bool oneCore = processMask != 0 && (processMask & (processMask - 1)) == 0;
  return oneCore ? 0 : kLockSpinCount;
}

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_WIN32_LOCK_SPIN_H
