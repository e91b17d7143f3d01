// bench_log.cpp - the cost of LogWrite against its floors.
//
// Logging off is measured against an empty call through a library boundary;
// a line written to the log file against the same bytes handed to the system
// (write(2), or WriteFile on a handle opened exactly as the library opens its
// log file), and on Linux against spdlog's basic file sink flushing every
// line. The runs of 2 to 16 threads show what the sink's lock adds when all
// writers contend, beside bare writes contending for one file, and beside
// bare writes inside the system's plain lock. Those runs measure the CPU
// time of the whole process besides the wall time, since a lock that spins
// can look fast on many cores while it takes them from the host.

#include <benchmark/benchmark.h>
#include <string.h>

#include "floor.h"
#include "log_files.h"
#include "znutils.h"

#if defined(ZN_HAVE_SPDLOG)
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

using zn::bench::kLine;
using zn::bench::kLineLength;

void SetTraceLevel(int32_t level) {
  ZnConfig config;
  memcpy(&config, znGetConfig(), sizeof(config));
  config.traceLevel = level;
  config.console = 0;
  znSetConfig(&config);
}

void EmptyCall(benchmark::State& state) {
  for (auto _ : state) zn::bench::EmptyCall();
}
BENCHMARK(EmptyCall);

void LogOff(benchmark::State& state) {
  SetTraceLevel(TRACE_NONE);
  for (auto _ : state) LogWrite(false, "bench", "frame %d took %d us", 1234, 5678);
}
BENCHMARK(LogOff);

// The first passing call makes the sink and opens the file (under Wine,
// milliseconds); it is made before the timing starts, or Google Benchmark
// would size its runs by it.
void LogLineToFile(benchmark::State& state) {
  if (state.thread_index() == 0) {
    SetTraceLevel(TRACE_INFO);
    LogWrite(false, "bench", "frame %d took %d us", 1234, 5678);
  }
  for (auto _ : state) LogWrite(false, "bench", "frame %d took %d us", 1234, 5678);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLineLength));
}
BENCHMARK(LogLineToFile)->ThreadRange(1, 16)->MeasureProcessCPUTime()->UseRealTime();

void BareWrite(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zn::bench::WriteBareLine());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLineLength));
}
BENCHMARK(BareWrite)->Threads(1)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();

void BareWriteUnderLock(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zn::bench::WriteBareLineUnderLock());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLineLength));
}
BENCHMARK(BareWriteUnderLock)->Threads(1)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();

#if defined(ZN_HAVE_SPDLOG)
void SpdlogFlushedLine(benchmark::State& state) {
  static std::shared_ptr<spdlog::logger> logger;
  if (state.thread_index() == 0 && !logger) {
    logger = spdlog::basic_logger_mt("bench", zn::bench::ScratchPath("spdlog.txt"), true);
    logger->set_pattern("%v");  // the same bytes: the message and spdlog's LF
    logger->flush_on(spdlog::level::trace);
  }
  for (auto _ : state) logger->info("bench  frame {} took {} us\r", 1234, 5678);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SpdlogFlushedLine)->Threads(1)->Threads(8)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!zn::bench::PrepareFiles()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zn::bench::RemoveFiles();
  return 0;
}
