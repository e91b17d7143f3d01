// floor.cpp - the empty call the benchmarks compare against.

#include "floor.h"

namespace zn::bench {

void EmptyCall() { asm volatile(""); }

}  // namespace zn::bench
