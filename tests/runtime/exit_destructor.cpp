// A static object's destructor runs after main returns.

#include <cstdio>

namespace {

struct Traced {
  ~Traced() { std::printf("destroyed after main\n"); }
};
Traced g_traced;

}  // namespace

int main() {
  std::printf("main returns\n");
  return 0;
}
