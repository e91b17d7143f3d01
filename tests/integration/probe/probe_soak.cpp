// probe_soak.cpp - many threads logging while another flips the console flag
// and the trace level through znSetConfig.
//
// usage: zn_probe soak SECONDS THREADS
// Prints each writer's line count as "thread<k>=<count>" when all are done;
// the log's echoes of the lines come before them on standard output.

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../soak_line.h"
#include "probe.h"
#include "znutils.h"

namespace {

constexpr uint32_t kMaxLinesPerThread = 20000;

void Flip(const std::atomic<bool>& stop) {
  ZnConfig config;
  memcpy(&config, znGetConfig(), sizeof(config));
  for (uint32_t round = 0; !stop.load(); ++round) {
    config.console = round % 2;
    config.traceLevel = static_cast<int32_t>(round % 3);  // off, on, on
    znSetConfig(&config);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

}  // namespace

ZN_PROBE_SCENARIO(Soak, "soak") {
  if (argc != 2) return 2;
  const auto seconds = std::chrono::milliseconds(static_cast<int>(atof(argv[0]) * 1000));
  const uint32_t threads = static_cast<uint32_t>(atoi(argv[1]));
  const auto deadline = std::chrono::steady_clock::now() + seconds;

  std::atomic<bool> stop{false};
  std::thread flipper(Flip, std::cref(stop));
  std::vector<uint32_t> counts(threads, 0);
  std::vector<std::thread> writers;
  for (uint32_t t = 0; t < threads; ++t) {
    writers.emplace_back([t, deadline, &counts] {
      uint32_t sequence = 0;
      for (; sequence < kMaxLinesPerThread && std::chrono::steady_clock::now() < deadline;
           ++sequence) {
        const std::string message = zn::soak::Message(t, sequence);
        LogWrite(zn::soak::IsForced(sequence), zn::soak::kTag, "%s", message.c_str());
      }
      counts[t] = sequence;
    });
  }
  for (std::thread& writer : writers) writer.join();
  stop = true;
  flipper.join();
  for (uint32_t t = 0; t < threads; ++t)
    zn::probe::Print(("thread" + std::to_string(t)).c_str(), counts[t]);
  return 0;
}
