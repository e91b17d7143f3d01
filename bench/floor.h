// floor.h - reference points for the benchmarks.
//
// EmptyCall lives in a shared library of its own (zn_bench_floor), so a call
// to it goes through a library boundary exactly as a call into znutils does:
// on Windows an import through the DLL's address table, on Linux a call
// through the PLT.

#ifndef ZNUTILS_BENCH_FLOOR_H
#define ZNUTILS_BENCH_FLOOR_H

#if defined(_WIN32)
#if defined(ZN_BENCH_FLOOR_BUILDING)
#define ZN_BENCH_FLOOR_API __declspec(dllexport)
#else
#define ZN_BENCH_FLOOR_API __declspec(dllimport)
#endif
#else
#define ZN_BENCH_FLOOR_API __attribute__((visibility("default")))
#endif

namespace zn::bench {

// Does nothing.
ZN_BENCH_FLOOR_API void EmptyCall();

}  // namespace zn::bench

#endif  // ZNUTILS_BENCH_FLOOR_H
