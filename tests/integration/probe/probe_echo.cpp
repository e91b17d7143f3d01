// probe_echo.cpp - forced lines from many threads with the console flag set,
// so that every line goes both to standard output and to the log file.
//
// usage: zn_probe echo THREADS LINES
// Standard output holds the log's echoes and nothing else.

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "probe.h"
#include "znutils.h"

ZN_PROBE_SCENARIO(Echo, "echo") {
  if (argc != 2) return 2;
  const int threads = atoi(argv[0]);
  const int lines = atoi(argv[1]);

  ZnConfig config;
  memcpy(&config, znGetConfig(), sizeof(config));
  config.console = 1;
  znSetConfig(&config);

  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([t, lines, &go] {
      while (!go.load()) std::this_thread::yield();
      for (int sequence = 0; sequence < lines; ++sequence)
        LogWrite(true, "echo", "%d %d", t, sequence);
    });
  }
  go = true;
  for (std::thread& writer : writers) writer.join();
  return 0;
}
