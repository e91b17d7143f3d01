// An exception that nothing catches ends in std::terminate, which calls the
// program's terminate handler, which std::current_exception() tells the
// exception is being handled.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace {

[[noreturn]] void Handler() {
  std::printf("terminate handler: current exception %s\n",
              std::current_exception() != nullptr ? "set" : "missing");
  std::fflush(stdout);
  std::_Exit(3);
}

}  // namespace

int main() {
  std::set_terminate(Handler);
  throw std::runtime_error("nobody catches this");
}
