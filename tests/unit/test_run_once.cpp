// test_run_once.cpp - first-use work over the fake platform: it runs once,
// a caller that comes while it runs sleeps in the platform's wait until it
// is done and then sees what it stored, a caller that comes after it is done
// returns without asking the platform, and a reset runs it again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "platform/run_once.h"

namespace zn::platform {
namespace {

// Holds the first caller inside its work until the test lets it go.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> guard(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void WaitUntilOpen() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// True once `condition` holds; false if it still does not after a generous
// while, which only a fault explains.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(RunOnce, LateCallerSleepsInThePlatformUntilTheWorkIsDone) {
  fake::ScopedFakePlatform platform;
  RunOnce once;
  Gate gate;
  std::atomic<bool> working{false};
  int runs = 0;
  int made = 0;  // plain on purpose: published by the one-time work alone
  auto work = [&]() noexcept {
    ++runs;
    working.store(true);
    gate.WaitUntilOpen();
    made = 42;
  };

  std::thread first([&] { once.Run(work); });
  ASSERT_TRUE(Eventually([&] { return working.load(); }));
  int seenByLate = 0;
  std::atomic<bool> lateReturned{false};
  std::thread late([&] {
    once.Run(work);
    seenByLate = made;
    lateReturned.store(true);
  });

  const bool slept = Eventually([] { return fake::CallersAsleepInCallOnce() == 1; });
  const bool returnedEarly = lateReturned.load();
  gate.Open();
  first.join();
  late.join();

  EXPECT_TRUE(slept) << "the late caller never slept in the platform's wait";
  EXPECT_FALSE(returnedEarly) << "the late caller returned before the work was done";
  EXPECT_EQ(seenByLate, 42);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(fake::CallersAsleepInCallOnce(), 0);
}

TEST(RunOnce, RunsOnceUntilReset) {
  fake::ScopedFakePlatform platform;
  RunOnce once;
  int runs = 0;
  once.Run([&]() noexcept { ++runs; });
  once.Run([&]() noexcept { ++runs; });
  EXPECT_EQ(runs, 1);
  once.ResetForTesting();
  once.Run([&]() noexcept { ++runs; });
  EXPECT_EQ(runs, 2);
}

// Every log line and every cached version query passes here: once the work
// is done, threads that come later see what it stored without a call into
// the platform (a system call on Windows, a mutex on POSIX).
TEST(RunOnce, AfterTheWorkIsDoneCallersReturnWithoutThePlatform) {
  fake::ScopedFakePlatform platform;
  RunOnce once;
  int made = 0;  // plain on purpose: published by the one-time work alone
  once.Run([&]() noexcept { made = 42; });
  const int callsAfterWork = fake::CallOnceCalls();

  int runs = 0;
  std::atomic<int> seen{0};
  std::vector<std::thread> later;
  for (int i = 0; i < 4; ++i)
    later.emplace_back([&] {
      once.Run([&]() noexcept { ++runs; });
      seen += made;
    });
  for (std::thread& thread : later) thread.join();

  EXPECT_EQ(callsAfterWork, 1);
  EXPECT_EQ(fake::CallOnceCalls(), callsAfterWork) << "a late caller went into the platform";
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(seen.load(), 4 * 42);
}

}  // namespace
}  // namespace zn::platform
