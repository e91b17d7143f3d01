// floor.cpp - the out-of-line empty call the benchmarks compare against.

#include "floor.h"

namespace zn::bench {

__attribute__((noinline)) void EmptyCall() { asm volatile(""); }

}  // namespace zn::bench
