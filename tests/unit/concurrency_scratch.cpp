// concurrency_scratch.cpp - many threads lending the scratch block at once:
// never two holders, and what a holder writes is its own until it releases.

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "scratch/scratch.h"
#include "znutils.h"

namespace zn::scratch {
namespace {

TEST(ScratchContention, NeverTwoHoldersAndEveryHolderKeepsWhatItWrote) {
  fake::ScopedFakePlatform platform;
  ResetForTesting();

  constexpr int kThreads = 8;
  constexpr int kLends = 10000;
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> lent{0};
  std::atomic<int> refused{0};
  std::atomic<bool> start{false};

  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!start.load()) std::this_thread::yield();
      // Each thread asks again at once when refused, until it has held the
      // block kLends times, so that all of them keep contending to the end.
      for (int round = 0, lends = 0; lends < kLends; ++round) {
        // Different sizes, so that the block also grows under contention.
        const int32_t request = (t * kLends + round) % 7 == 0 ? 9000000 : 100 * t;
        int32_t size = 0;
        unsigned char* block = znGetBuffer(request, &size);
        if (block == nullptr) {
          refused.fetch_add(1);
          continue;
        }
        ++lends;
        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
        // Plain writes and reads: ThreadSanitizer reports any holder whose
        // block another thread touches before the release.
        memset(block, t, 64);
        block[size - 1] = static_cast<unsigned char>(t);
        for (int i = 0; i < 64; ++i)
          if (block[i] != t) overlaps.fetch_add(1);
        holders.fetch_sub(1);
        lent.fetch_add(1);
        znReleaseBuffer(block);
      }
    });
  }
  start.store(true);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(lent.load(), kThreads * kLends);
  EXPECT_GT(refused.load(), 0);  // they did contend
  int32_t size = 0;
  EXPECT_NE(znGetBuffer(9000000, &size), nullptr);  // free at the end, grown to class 6
  EXPECT_EQ(size, 14745600);
  ResetForTesting();
}

}  // namespace
}  // namespace zn::scratch
