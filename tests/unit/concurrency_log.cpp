// concurrency_log.cpp - many threads making their first LogWrite call at the
// same moment and then logging thousands of lines each: one sink, one open,
// and every line in the file exactly once, whole and unmixed.

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "log/log_file.h"
#include "platform/fake/fake_platform.h"
#include "settings/config.h"
#include "znutils.h"

namespace zn::log {
namespace {

constexpr int kThreads = 16;
constexpr int kLinesPerThread = 4000;
const std::string kMakerFolder = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2";
const std::string kLogFile = kMakerFolder + "\\gpu_bug\\gpu-.txt";

class LogRaceTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetForTesting();
    settings::ClearConfig();
    platform_.state().calls = fake::CallCounts();
    platform_.state().directories.insert(kMakerFolder);
    ZnConfig config;
    memset(&config, 0, sizeof(config));
    config.traceLevel = TRACE_INFO;
    settings::ReplaceConfig(config);
  }
  void TearDown() override {
    ResetForTesting();
    settings::ClearConfig();
  }
  fake::ScopedFakePlatform platform_;
};

// Lines differ in length (the padding) so that a torn or mixed write would
// show as a line that does not parse or whose padding is wrong.
void WriteLines(int thread, const std::atomic<bool>& go) {
  while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
  const std::string padding(200, static_cast<char>('a' + thread % 26));
  for (int sequence = 0; sequence < kLinesPerThread; ++sequence)
    LogWrite(false, "race", "%d %d %.*s", thread, sequence, sequence % 200, padding.c_str());
}

TEST_F(LogRaceTest, FirstCallsRaceAndEveryLineArrivesWhole) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(WriteLines, t, std::cref(go));
  go.store(true, std::memory_order_release);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(platform_.state().calls.allocateBlock, 1);
  EXPECT_EQ(platform_.state().calls.openForWriting, 1);
  EXPECT_EQ(platform_.state().calls.writeFile, kThreads * kLinesPerThread);

  const std::string& file = platform_.state().files[kLogFile];
  std::vector<int> next(kThreads, 0);  // each thread's lines keep their order
  size_t start = 0;
  int lines = 0;
  while (start < file.size()) {
    const size_t end = file.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "partial line at " << start;
    const std::string line = file.substr(start, end - start);
    int thread = -1, sequence = -1, consumed = 0;
    ASSERT_EQ(sscanf(line.c_str(), "race  %d %d %n", &thread, &sequence, &consumed), 2) << line;
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
    ASSERT_EQ(sequence, next[thread]) << line;
    EXPECT_EQ(
        line.substr(static_cast<size_t>(consumed)),
        std::string(static_cast<size_t>(sequence % 200), static_cast<char>('a' + thread % 26)))
        << line;
    ++next[thread];
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, kThreads * kLinesPerThread);
}

}  // namespace
}  // namespace zn::log
