// run_once.h - first-use work done by exactly one thread.
//
// The log sink and the Windows version record are made on first use by
// whichever thread comes first. The others must not see them half made, so
// they wait until the maker is done, asleep in the system's one-time
// primitive: the work does file-system calls, which are slow on a redirected
// profile, and a spinning waiter of higher priority could starve the maker.
// Unlike a function-local static, a RunOnce can be reset, which the unit
// tests need. It is the platform's one-time primitive with a fast path.

#ifndef ZNUTILS_PLATFORM_RUN_ONCE_H
#define ZNUTILS_PLATFORM_RUN_ONCE_H

#include <atomic>
#include <type_traits>

#include "platform/platform.h"

namespace zn::platform {

class RunOnce {
 public:
  // Runs `work` if no thread has yet; returns once it has run, on every
  // thread. What `work` stored is visible to every caller that returns.
  template <typename Work>
  void Run(Work&& work) {
    // Work that threw would leave the flag running, and every later caller
    // asleep for ever; so it must say, in its type, that it cannot.
    static_assert(std::is_nothrow_invocable_v<Work&>,
                  "first-use work must be noexcept: a throw would leave every later caller "
                  "waiting for ever");
    // Once done, every later call (each log line, each version query) is
    // this one load, not a call into the system.
    if (done_.load(std::memory_order_acquire)) return;
    using WorkType = std::remove_reference_t<Work>;
    CallOnce(
        &flag_, [](void* context) noexcept { (*static_cast<WorkType*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&work)));
    done_.store(true, std::memory_order_release);
  }

  // Back to "not run" (tests only; no thread may be inside Run).
  void ResetForTesting() {
    done_.store(false, std::memory_order_relaxed);
    ResetOnceFlag(&flag_);
  }

 private:
  OnceFlag flag_{};
  std::atomic<bool> done_{false};
};

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_RUN_ONCE_H
