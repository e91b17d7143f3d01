// bench_log.cpp - the cost of LogWrite against its floors.
//
// Logging off is measured against an empty call through a library boundary;
// a line written to the log file against the same bytes handed to write(2)
// on a file of its own, and against spdlog's basic file sink flushing every
// line. The 8-thread runs show what the sink's lock adds when all writers
// contend, beside bare writes contending for one file. Everything is written
// below a temporary folder that the benchmark removes at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "floor.h"
#include "znutils.h"

#if defined(ZN_HAVE_SPDLOG)
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

// What LogWrite(false, "bench", "frame %d took %d us", 1234, 5678) writes.
constexpr char kLine[] = "bench  frame 1234 took 5678 us\r\n";
constexpr size_t kLineLength = sizeof(kLine) - 1;

std::string g_folder;  // the temporary app-data folder
int g_bareFile = -1;   // shared by every thread of the bare-write runs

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

void LogLineToFile(benchmark::State& state) {
  if (state.thread_index() == 0) SetTraceLevel(TRACE_INFO);
  for (auto _ : state) LogWrite(false, "bench", "frame %d took %d us", 1234, 5678);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLineLength));
}
BENCHMARK(LogLineToFile)->Threads(1)->Threads(8)->UseRealTime();

void BareWrite(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(write(g_bareFile, kLine, kLineLength));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLineLength));
}
BENCHMARK(BareWrite)->Threads(1)->Threads(8)->UseRealTime();

#if defined(ZN_HAVE_SPDLOG)
void SpdlogFlushedLine(benchmark::State& state) {
  static std::shared_ptr<spdlog::logger> logger;
  if (state.thread_index() == 0 && !logger) {
    logger = spdlog::basic_logger_mt("bench", g_folder + "/spdlog.txt", true);
    logger->set_pattern("%v");  // the same bytes: the message and spdlog's LF
    logger->flush_on(spdlog::level::trace);
  }
  for (auto _ : state) logger->info("bench  frame {} took {} us\r", 1234, 5678);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SpdlogFlushedLine)->Threads(1)->Threads(8)->UseRealTime();
#endif

// The library's sink is made lazily, so pointing the app-data folder at a
// temporary one before the first passing call is enough.
bool PrepareFolders() {
  char pattern[] = "/tmp/zn-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  g_folder = pattern;
  if (mkdir((g_folder + "/Tessarin2").c_str(), 0755) != 0) return false;
  setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
  unsetenv("zn_index");
  g_bareFile = open((g_folder + "/bare.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return g_bareFile >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!PrepareFolders()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close(g_bareFile);
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
  return 0;
}
