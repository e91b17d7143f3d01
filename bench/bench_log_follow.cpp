// bench_log_follow.cpp - "log follow" against a log that grows by 1 GB
// between two of its polls: how fast it passes the growth on, and the most
// memory the process holds meanwhile.
//
// Two growths: log lines written to the file, and 1 GB of zeros without a
// line end added at once by extending the file (as `truncate -s` does),
// which the follow passes on in pieces of the longest line the library
// writes. Following holds one block and one unended line whatever the
// growth, so the peak stays a few MiB above the program's own. Linux only:
// the peak is the kernel's high-water mark of the resident set (VmHWM),
// reset before each run through /proc/self/clear_refs.

#include <benchmark/benchmark.h>

#include <stdint.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "zninfo/logs/log_follow.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kGrowth = 1000ull * 1000 * 1000;

// This run's own folder, removed at exit.
class Folder {
 public:
  Folder() {
    std::error_code error;
    path_ = fs::temp_directory_path(error) /
            ("zn-bench-log-follow-" + std::to_string(std::random_device()()));
    fs::create_directories(path_, error);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path File(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// The process's resident high-water mark in bytes since the last reset.
uint64_t PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Appends `kGrowth` bytes of log lines to `path`.
void AppendLines(const fs::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::string block;
  for (uint64_t line = 0; line < 1000;)
    block += "render  frame " + std::to_string(line++) + " drawn in 16 ms\r\n";
  for (uint64_t written = 0; written < kGrowth; written += block.size()) {
    const uint64_t size = kGrowth - written < block.size() ? kGrowth - written : block.size();
    out.write(block.data(), static_cast<std::streamsize>(size));
  }
}

void FollowGrowth(benchmark::State& state, bool lines) {
  const Folder folder;
  const fs::path path = folder.File("followed.txt");
  uint64_t passedOn = 0;
  uint64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code error;
    fs::remove(path, error);
    std::ofstream(path, std::ios::binary) << "render  the first line\r\n";
    ResetPeakResident();
    int polls = 0;
    state.ResumeTiming();
    zn::zninfo::FollowLogFile(
        path.string(), 10, [&](const std::string& line) { passedOn += line.size(); },
        [](const std::string&) {},
        [&] {
          if (polls++ == 0) {
            // The growth arrives between the start and the first poll.
            state.PauseTiming();
            if (lines) {
              AppendLines(path);
            } else {
              fs::resize_file(path, fs::file_size(path) + kGrowth, error);
            }
            state.ResumeTiming();
          }
          return polls <= 1;
        },
        std::chrono::milliseconds(0));
    state.PauseTiming();
    const uint64_t now = PeakResident();
    if (now > peak) peak = now;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(passedOn));
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void BM_FollowGrowthOfLines(benchmark::State& state) { FollowGrowth(state, true); }
void BM_FollowGrowthOfZeros(benchmark::State& state) { FollowGrowth(state, false); }

}  // namespace

BENCHMARK(BM_FollowGrowthOfLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FollowGrowthOfZeros)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
