// bench_scratch.cpp - lending the scratch block against its alternatives.
//
// A lend and release of a block that is already large enough, against
// malloc and free of a block of the same class (what a caller would do
// without the library), and against a bare pair of atomic exchanges, the
// floor under any try-lock.

#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdlib.h>

#include <atomic>

#include "znutils.h"

namespace {

constexpr int32_t kRequest = 1000000;  // class 1
constexpr size_t kClassSize = 1920000;

void BM_LendAndRelease(benchmark::State& state) {
  int32_t size = 0;
  znReleaseBuffer(znGetBuffer(kRequest, &size));  // the block exists from here on
  for (auto _ : state) {
    unsigned char* block = znGetBuffer(kRequest, &size);
    benchmark::DoNotOptimize(block);
    znReleaseBuffer(block);
  }
}
BENCHMARK(BM_LendAndRelease);

void BM_MallocFreeSameClass(benchmark::State& state) {
  for (auto _ : state) {
    void* block = malloc(kClassSize);
    benchmark::DoNotOptimize(block);
    free(block);
  }
}
BENCHMARK(BM_MallocFreeSameClass);

void BM_BareExchangePair(benchmark::State& state) {
  static std::atomic<int32_t> flag{0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(flag.exchange(1, std::memory_order_seq_cst));
    benchmark::DoNotOptimize(flag.exchange(0, std::memory_order_seq_cst));
  }
}
BENCHMARK(BM_BareExchangePair);

}  // namespace

BENCHMARK_MAIN();
