// concurrency_activeinfo.cpp - readers of the change counter while a module
// keeps publishing the active application info.
//
// The counter is the part of the active info that other threads may read at
// any time: it must only ever grow, one by one, and end at the number of
// sets. (The text behind the pointer is ordered by the callers themselves.)

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "guest/guest.h"
#include "platform/fake/fake_platform.h"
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

}  // namespace
