// A function-local static whose constructor throws the first time: the
// next use builds it again, rather than wait for ever for a construction
// that was abandoned.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

int g_attempts = 0;

struct Flaky {
  Flaky() {
    if (++g_attempts == 1) throw std::runtime_error("first attempt");
    value = 42;
  }
  int value = 0;
};

int Value() {
  static Flaky flaky;
  return flaky.value;
}

}  // namespace

int main() {
  // A use that waits for ever is a failure, not a hung test.
  std::thread([] {
    Sleep(10000);
    std::printf("the second use waited for ever\n");
    std::fflush(stdout);
    std::_Exit(3);
  }).detach();
  try {
    Value();
  } catch (const std::runtime_error&) {
    std::printf("first use threw\n");
  }
  const int value = Value();
  std::printf("second use=%d attempts=%d\n", value, g_attempts);
  return 0;
}
