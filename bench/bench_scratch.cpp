// bench_scratch.cpp - lending the scratch block against its alternatives.
//
// A lend and release of a block that is already large enough, against
// malloc and free of a block of the same class (what a caller would do
// without the library), and against a bare pair of atomic exchanges, the
// floor under any try-lock. On Windows the exchanges are InterlockedExchange
// and malloc and free are those of the C runtime the DLL itself imports,
// taken from it by name: msvcrt.dll for mingw's build, ucrtbase.dll (the
// UCRT) for the MSVC ABI's.

#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdlib.h>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <atomic>
#endif

#include "znutils.h"

namespace {

constexpr int32_t kRequest = 1000000;  // class 1
constexpr size_t kClassSize = 1920000;

using MallocFn = void* (*)(size_t);
using FreeFn = void (*)(void*);

#if defined(_WIN32)
#if defined(_MSC_VER)
constexpr wchar_t kCRuntime[] = L"ucrtbase.dll";
#else
constexpr wchar_t kCRuntime[] = L"msvcrt.dll";
#endif
template <typename Function>
Function FromCRuntime(const char* name) {
  HMODULE runtime = LoadLibraryW(kCRuntime);
  return runtime != nullptr
             ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(runtime, name)))
             : nullptr;
}
const MallocFn g_malloc = FromCRuntime<MallocFn>("malloc");
const FreeFn g_free = FromCRuntime<FreeFn>("free");

volatile LONG g_flag = 0;
LONG ExchangeFlag(LONG value) { return InterlockedExchange(&g_flag, value); }
#else
const MallocFn g_malloc = malloc;
const FreeFn g_free = free;

std::atomic<int32_t> g_flag{0};
int32_t ExchangeFlag(int32_t value) { return g_flag.exchange(value, std::memory_order_seq_cst); }
#endif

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
  if (g_malloc == nullptr || g_free == nullptr) {
    state.SkipWithError("no malloc and free to compare with");
    return;
  }
  for (auto _ : state) {
    void* block = g_malloc(kClassSize);
    benchmark::DoNotOptimize(block);
    g_free(block);
  }
}
BENCHMARK(BM_MallocFreeSameClass);

void BM_BareExchangePair(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExchangeFlag(1));
    benchmark::DoNotOptimize(ExchangeFlag(0));
  }
}
BENCHMARK(BM_BareExchangePair);

}  // namespace

BENCHMARK_MAIN();
