// run_once.h - first-use work done by exactly one thread.
//
// The log sink and the Windows version record are made on first use by
// whichever thread comes first. The others must not see them half made, so
// they wait (yielding) until the maker is done; the work is short and runs
// once per process. Unlike a function-local static, a RunOnce can be reset,
// which the unit tests need.

#ifndef ZNUTILS_BASE_RUN_ONCE_H
#define ZNUTILS_BASE_RUN_ONCE_H

#include <atomic>
#include <thread>

namespace zn::base {

class RunOnce {
 public:
  // Runs `work` if no thread has yet; returns once it has run, on every
  // thread. What `work` stored is visible to every caller that returns.
  template <typename Work>
  void Run(Work&& work) {
    if (state_.load(std::memory_order_acquire) == kDone) return;
    int expected = kNotRun;
    if (state_.compare_exchange_strong(expected, kRunning, std::memory_order_acquire)) {
      work();
      state_.store(kDone, std::memory_order_release);
      return;
    }
    while (state_.load(std::memory_order_acquire) != kDone) std::this_thread::yield();
  }

  // Back to "not run" (tests only; no thread may be inside Run).
  void ResetForTesting() { state_.store(kNotRun, std::memory_order_release); }

 private:
  enum : int { kNotRun, kRunning, kDone };
  std::atomic<int> state_{kNotRun};
};

}  // namespace zn::base

#endif  // ZNUTILS_BASE_RUN_ONCE_H
