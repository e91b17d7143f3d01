// Three threads, two function-local statics: the first thread builds the
// slow one, the second waits for it, and a third builds the fast one
// meanwhile. Every waiter sleeps on the one condition variable that all
// statics share, so the fast one's end wakes the second thread too: it must
// see that its own static is still being built and wait on, not take the
// construction over as well.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

std::atomic<int> g_slowBuilt{0};

struct Slow {
  Slow() {
    g_slowBuilt.fetch_add(1);
    Sleep(400);
    value = 42;
  }
  int value = 0;
};

struct Fast {
  Fast() { value = 7; }
  int value = 0;
};

int SlowValue() {
  static Slow slow;
  return slow.value;
}

int FastValue() {
  static Fast fast;
  return fast.value;
}

}  // namespace

int main() {
  int slow[2] = {};
  int fast = 0;
  std::thread builder([&] { slow[0] = SlowValue(); });
  Sleep(100);  // the builder is inside Slow's constructor
  std::thread waiter([&] { slow[1] = SlowValue(); });
  Sleep(100);  // the waiter is asleep
  std::thread other([&] { fast = FastValue(); });
  other.join();
  waiter.join();
  builder.join();
  std::printf("slow=%d,%d built=%d fast=%d\n", slow[0], slow[1], g_slowBuilt.load(), fast);
  return 0;
}
