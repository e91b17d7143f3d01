// Each thread counts in its own thread_local; a thread_local object with a
// constructor and a destructor is built in each thread that uses it and
// destroyed when that thread ends, the main thread's before the program's
// static objects.

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_built{0};
std::atomic<int> g_destroyed{0};

thread_local int t_counter = 0;

struct PerThread {
  PerThread() : id(g_built.fetch_add(1) + 1) {}
  ~PerThread() { g_destroyed.fetch_add(1); }
  int id;
};
thread_local PerThread t_object;

struct AtExit {
  ~AtExit() { std::printf("static destroyed after %d thread objects\n", g_destroyed.load()); }
};
AtExit g_atExit;

}  // namespace

int main() {
  constexpr int kThreads = 4;
  int counts[kThreads] = {};
  bool ownObject[kThreads] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n <= 1000 * i; ++n) ++t_counter;
      counts[i] = t_counter;
      ownObject[i] = t_object.id > 0;
    });
  for (std::thread& thread : threads) thread.join();
  const int mainObject = t_object.id;
  std::printf("counters=%d,%d,%d,%d main=%d\n", counts[0], counts[1], counts[2], counts[3],
              t_counter);
  std::printf("objects=%d,%d,%d,%d,%d built=%d destroyed=%d\n", ownObject[0], ownObject[1],
              ownObject[2], ownObject[3], mainObject > 0, g_built.load(), g_destroyed.load());
  return 0;
}
