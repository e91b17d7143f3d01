// floor.h - reference points for the benchmarks.
//
// An empty function in a shared library of its own would be the fairest
// floor for "a call through the library's boundary"; the nearest we can do
// without a second library is a call the optimiser cannot see through.

#ifndef ZNUTILS_BENCH_FLOOR_H
#define ZNUTILS_BENCH_FLOOR_H

namespace zn::bench {

// Does nothing; defined in another translation unit and never inlined.
void EmptyCall();

}  // namespace zn::bench

#endif  // ZNUTILS_BENCH_FLOOR_H
