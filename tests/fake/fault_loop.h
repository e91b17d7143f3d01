// fault_loop.h - running a scenario once for every fault of the countdown.
//
// A scenario runs once clean to count its fallible calls (M), then for each
// N in 1..M with the Nth call failing alone, with the Nth and every one
// after it failing, and with the Nth cut short where it is a read; then once
// more clean, which must make the same calls, to show that nothing of the
// failures stayed behind. Each run starts from a fresh fake platform.

#ifndef ZNUTILS_TESTS_FAKE_FAULT_LOOP_H
#define ZNUTILS_TESTS_FAKE_FAULT_LOOP_H

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "fake/fake_platform.h"
#include "fake/fault_countdown.h"

namespace zn::fake {

struct FaultRun {
  int failAt = 0;  // 0: clean
  FaultMode mode = FaultMode::kOnlyNth;
  Fault fault = Fault::kError;
  int failures = 0;

  std::string Name() const {
    if (failAt == 0) return "clean run";
    return std::string(mode == FaultMode::kOnlyNth ? "only call " : "calls from ") +
           std::to_string(failAt) + (fault == Fault::kPartial ? " cut short" : " failed");
  }
};

// Sets the scene (outside the countdown), runs the scenario (inside it) and
// checks the promises (outside it again) for a clean run and every fault.
struct Scenario {
  std::function<void()> setUp;
  std::function<void()> body;
  std::function<void(const FaultRun&)> check;
};

inline void RunEveryFault(const char* name, const Scenario& scenario) {
  auto once = [&](FaultRun run) {
    ScopedFakePlatform platform;
    scenario.setUp();
    int calls = 0;
    std::string summary;
    {
      ScopedFaultCountdown countdown(run.failAt, run.mode, run.fault);
      scenario.body();
      countdown.Stop();
      calls = countdown.calls();
      run.failures = countdown.failures();
      if (run.failAt == 0) summary = countdown.Summary();
    }
    SCOPED_TRACE(std::string(name) + ", " + run.Name());
    scenario.check(run);
    if (!summary.empty()) std::cout << name << ": " << calls << " calls: " << summary << "\n";
    return calls;
  };
  const int calls = once(FaultRun{});
  ASSERT_GT(calls, 0);
  for (const FaultMode mode : {FaultMode::kOnlyNth, FaultMode::kNthAndAfter})
    for (int n = 1; n <= calls; ++n) once(FaultRun{n, mode});
  for (int n = 1; n <= calls; ++n) once(FaultRun{n, FaultMode::kOnlyNth, Fault::kPartial});
  EXPECT_EQ(once(FaultRun{}), calls) << name << ": the clean run after the faults differs";
}

}  // namespace zn::fake

#endif  // ZNUTILS_TESTS_FAKE_FAULT_LOOP_H
