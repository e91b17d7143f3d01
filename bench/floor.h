// floor.h - reference points for the benchmarks.
//
// EmptyCall lives in a shared library of its own (zn_bench_floor), so a call
// to it goes through a library boundary exactly as a call into znutils does.

#ifndef ZNUTILS_BENCH_FLOOR_H
#define ZNUTILS_BENCH_FLOOR_H

namespace zn::bench {

// Does nothing.
__attribute__((visibility("default"))) void EmptyCall();

}  // namespace zn::bench

#endif  // ZNUTILS_BENCH_FLOOR_H
