// concurrency_activeinfo.cpp - readers of the change counter while modules
// keep publishing the active application info.
//
// The counter is the part of the active info that other threads may read at
// any time: it must only ever grow, lose no set however many threads set at
// once, and end at the number of sets. A reader that sees a new count also
// sees the text that came with it. (Beyond that, the text behind the pointer
// is ordered by the callers themselves.)

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "guest/guest.h"
#include "znutils.h"

namespace {

TEST(ActiveInfoContention, ReadersSeeTheCounterOnlyGrow) {
  zn::fake::ScopedFakePlatform platform;
  zn::guest::ResetForTesting();
  constexpr uint32_t kSets = 20000;

  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  std::atomic<int> backwards{0};
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      uint32_t last = 0;
      while (!done.load()) {
        uint32_t now = 0;
        znGetActiveAppInfo(&now);
        if (now < last) ++backwards;
        last = now;
      }
    });
  }
  std::thread publisher([] {
    for (uint32_t i = 0; i < kSets; ++i) znSetActiveAppInfo(i % 2 ? "com.example.a" : "b");
  });
  publisher.join();
  done = true;
  for (std::thread& reader : readers) reader.join();

  uint32_t counter = 0;
  EXPECT_STREQ(znGetActiveAppInfo(&counter), "com.example.a");
  EXPECT_EQ(counter, kSets);
  EXPECT_EQ(backwards.load(), 0);
  zn::guest::ResetForTesting();
}

// Setters on several threads at once: every set is counted. Their texts race
// with each other by design (callers order the texts), which ThreadSanitizer
// would rightly report, so this case runs in the other builds only.
TEST(ActiveInfoContention, SettersOnManyThreadsLoseNoCount) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the setters' texts race by design";
#endif
  zn::fake::ScopedFakePlatform platform;
  zn::guest::ResetForTesting();
  constexpr int kSetters = 8;
  constexpr uint32_t kSetsEach = 20000;

  std::atomic<bool> go{false};
  std::vector<std::thread> setters;
  for (int s = 0; s < kSetters; ++s) {
    setters.emplace_back([&go] {
      while (!go.load()) std::this_thread::yield();
      for (uint32_t i = 0; i < kSetsEach; ++i) znSetActiveAppInfo("com.example.a");
    });
  }
  go = true;
  for (std::thread& setter : setters) setter.join();

  uint32_t counter = 0;
  znGetActiveAppInfo(&counter);
  EXPECT_EQ(counter, kSetters * kSetsEach);
  zn::guest::ResetForTesting();
}

// One setter hands each new text to readers that learn of it by the counter
// alone, and sets the next only when every reader has read it. A reader must
// find the text that came with the count it saw; ThreadSanitizer reports a
// count that does not order the text before it.
TEST(ActiveInfoContention, ANewCountComesWithItsText) {
  zn::fake::ScopedFakePlatform platform;
  zn::guest::ResetForTesting();
  constexpr int kReaders = 3;
  constexpr uint32_t kSets = 2000;

  std::atomic<uint32_t> acknowledged{0};  // reads of the current text, all readers
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      for (uint32_t last = 0; last < kSets;) {
        uint32_t now = 0;
        const char* text = znGetActiveAppInfo(&now);
        if (now == last) {
          std::this_thread::yield();
          continue;
        }
        if (now != last + 1 || text != "info-" + std::to_string(now)) ++wrong;
        last = now;
        acknowledged.fetch_add(1, std::memory_order_release);
      }
    });
  }
  for (uint32_t set = 1; set <= kSets; ++set) {
    znSetActiveAppInfo(("info-" + std::to_string(set)).c_str());
    while (acknowledged.load(std::memory_order_acquire) < set * kReaders) std::this_thread::yield();
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
  zn::guest::ResetForTesting();
}

}  // namespace
