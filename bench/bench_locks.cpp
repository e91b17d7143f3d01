// bench_locks.cpp - the candidates for the log's lock at 1 to 16 writers.
//
// Every candidate (lock_candidates_*.cpp) writes the same line to the same
// file as the log does; run under taskset at 1, 2 and more cores, the wall
// time and the CPU time of the whole process per line show which lock keeps
// the whole as fast as one writer alone without burning the cores that the
// host's own threads need.

#include <benchmark/benchmark.h>

#include <string>

#include "lock_candidates.h"
#include "log_files.h"

namespace {

void WriteLines(benchmark::State& state, const zn::bench::LockCandidate* candidate) {
  for (auto _ : state) benchmark::DoNotOptimize(candidate->writeLine());
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!zn::bench::PrepareFiles()) return 1;
  for (size_t i = 0; i < zn::bench::kLockCandidateCount; ++i) {
    const zn::bench::LockCandidate* candidate = &zn::bench::kLockCandidates[i];
    candidate->init();
    benchmark::RegisterBenchmark(candidate->name, WriteLines, candidate)
        ->ThreadRange(1, 16)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zn::bench::RemoveFiles();
  return 0;
}
