// Two threads reach one function-local static whose constructor is slow:
// the second must wait for the first to finish building it, and it is
// built once.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

std::atomic<int> g_constructed{0};

struct Slow {
  Slow() {
    g_constructed.fetch_add(1);
    Sleep(200);
    value = 42;
  }
  int value = 0;
};

int Seen() {
  static Slow slow;
  return slow.value;
}

}  // namespace

int main() {
  int seen[2] = {};
  std::thread first([&] { seen[0] = Seen(); });
  Sleep(50);  // the second arrives while the first is inside the constructor
  std::thread second([&] { seen[1] = Seen(); });
  first.join();
  second.join();
  std::printf("constructed=%d seen=%d,%d\n", g_constructed.load(), seen[0], seen[1]);
  return 0;
}
