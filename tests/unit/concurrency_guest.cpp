// concurrency_guest.cpp - capture-2D checks from many threads at once: the
// one cached entry is never read half old and half new, so no thread is ever
// handed the answer worked out for another context.

#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "guest/guest.h"
#include "znutils.h"

namespace zn::guest {
namespace {

// Each pair of threads is one guest with one context: half of the pairs the
// capture-2D application. The name is fetched while the entry is being
// filled, so a yield here holds the entry half filled for a while, which the
// other thread of the pair must never take for an answer.
thread_local const char* t_guestName = "";
const char* ThreadGuestName() {
  std::this_thread::yield();
  return t_guestName;
}

TEST(Capture2DContention, EveryContextGetsItsOwnAnswer) {
  ResetForTesting();
  strcpy(g_znGlobal.capture2DAppName, "com.example.capture");
  znSetGetAppNameImpl(ThreadGuestName);

  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::atomic<int> wrong{0};
  std::atomic<bool> start{false};
  int contexts[kThreads / 2] = {};

  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int guest = t / 2;
      const bool capture = guest % 2 == 0;
      t_guestName = capture ? "com.example.capture" : "com.example.other";
      while (!start.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        // Now and then a null context, which empties the key.
        void* context = round % 97 == 0 ? nullptr : &contexts[guest];
        if (znIsInCapture2DAppContext(context) != capture) wrong.fetch_add(1);
      }
    });
  }
  start.store(true);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(wrong.load(), 0);
  memset(g_znGlobal.capture2DAppName, 0, sizeof(g_znGlobal.capture2DAppName));
  ResetForTesting();
}

}  // namespace
}  // namespace zn::guest
