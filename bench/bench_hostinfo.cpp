// bench_hostinfo.cpp - the cached answers other modules ask for every frame.
//
// A capture-2D check for the context already cached and the vendor class
// once detected, against an empty call through a library boundary of its
// own: what is left above that floor is the work of the check.

#include <benchmark/benchmark.h>
#include <string.h>

#include "floor.h"
#include "znutils.h"

namespace {

const char* GuestName() { return "com.example.capture"; }

void BM_EmptyCall(benchmark::State& state) {
  for (auto _ : state) zn::bench::EmptyCall();
}
BENCHMARK(BM_EmptyCall);

void BM_CachedCapture2DCheck(benchmark::State& state) {
  strcpy(g_znGlobal.capture2DAppName, "com.example.capture");
  znSetGetAppNameImpl(GuestName);
  int context = 0;
  znIsInCapture2DAppContext(&context);  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(znIsInCapture2DAppContext(&context));
}
BENCHMARK(BM_CachedCapture2DCheck);

void BM_CachedGraphicsCardType(benchmark::State& state) {
  znSetRawGraphicsCardInfo("NVIDIA Corporation", "GeForce", "4.6.0 NVIDIA 535");
  znGetGraphicsCardType();  // runs the detection
  for (auto _ : state) benchmark::DoNotOptimize(znGetGraphicsCardType());
}
BENCHMARK(BM_CachedGraphicsCardType);

}  // namespace

BENCHMARK_MAIN();
