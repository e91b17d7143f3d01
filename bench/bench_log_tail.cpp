// bench_log_tail.cpp - the cost of the end of a log file as zninfo reads it
// ("log show --tail N", the report's last 200 lines), against the file's size.
//
// Each log is 16, 64 or 256 MB: either log lines throughout, or a few lines
// and then zeros without a line end, as a crash can leave a log. The tail
// must cost the same whatever the size: only the blocks that hold the lines
// asked for are read, and a line longer than any the library writes is cut
// to its end. The files are read from the page cache after the first run,
// so the figures are zninfo's own work, not the disk's.

#include <benchmark/benchmark.h>

#include <stdint.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "zninfo/logs/log_tail.h"

namespace {

namespace fs = std::filesystem;

// The logs, made on first use in a folder of this run's own and removed at exit.
class Logs {
 public:
  ~Logs() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  // The log of `megabytes` MB (10^6 bytes), with line ends throughout or
  // zeros after its first lines.
  const std::string& Get(int64_t megabytes, bool lineEnds) {
    const auto key = std::make_pair(megabytes, lineEnds);
    auto found = paths_.find(key);
    if (found != paths_.end()) return found->second;
    if (folder_.empty()) {
      std::error_code error;
      folder_ = fs::temp_directory_path(error) /
                ("zn-bench-log-tail-" + std::to_string(std::random_device()()));
      fs::create_directories(folder_, error);
    }
    const fs::path path =
        folder_ / ("gpu-" + std::to_string(megabytes) + (lineEnds ? "-lines" : "-zeros") + ".txt");
    const uint64_t size = static_cast<uint64_t>(megabytes) * 1000000;
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      std::string block;
      for (uint64_t line = 0, written = 0; written < (lineEnds ? size : 4096);) {
        block.clear();
        while (block.size() < 65536)
          block += "render  frame " + std::to_string(line++) + " drawn in 16 ms\r\n";
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
      }
    }
    std::error_code error;
    fs::resize_file(path, size, error);  // a hole: zeros that cost no disk
    return paths_[key] = path.string();
  }

 private:
  fs::path folder_;
  std::map<std::pair<int64_t, bool>, std::string> paths_;
};

Logs& TheLogs() {
  static Logs logs;
  return logs;
}

// Arguments: the size in MB, line ends (1) or zeros at the end (0), lines asked.
void LogTail(benchmark::State& state) {
  const bool lineEnds = state.range(1) != 0;
  const std::string& path = TheLogs().Get(state.range(0), lineEnds);
  const size_t lines = static_cast<size_t>(state.range(2));
  size_t held = 0;
  for (auto _ : state) {
    const zn::zninfo::LogTail tail = zn::zninfo::ReadLogTail(path, lines);
    if (!tail.read) {
      state.SkipWithError(tail.why.c_str());
      break;
    }
    held = tail.bytes.size();
    benchmark::DoNotOptimize(tail.bytes.data());
  }
  state.counters["bytes_held"] = static_cast<double>(held);
  state.SetLabel(lineEnds ? "line ends throughout" : "zeros at the end");
}
BENCHMARK(LogTail)
    ->ArgNames({"MB", "line_ends", "lines"})
    ->ArgsProduct({{16, 64, 256}, {1, 0}, {5, 200}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
