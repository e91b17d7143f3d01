// concurrency_log.cpp - many threads making their first LogWrite call at the
// same moment and then logging thousands of lines each: one sink, one open,
// and every line in the file exactly once, whole and unmixed; and with the
// console flag set, the echoes and the file in the same order.

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "log/log_file.h"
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
  EXPECT_EQ(platform_.state().calls.writeBytes, kThreads * kLinesPerThread);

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

// Standard output of the process while it lives, read back by Finish(). The
// log echoes to the real standard output, so file descriptor 1 itself is
// swapped for a temporary file.
class StdoutCapture {
 public:
  StdoutCapture() {
    fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    file_ = tmpfile();
    if (saved_ >= 0 && file_ != nullptr) dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() { Finish(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  std::string Finish() {
    std::string captured;
    if (saved_ < 0 || file_ == nullptr) return captured;
    fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
    rewind(file_);
    char buffer[65536];
    size_t count = 0;
    while ((count = fread(buffer, 1, sizeof(buffer), file_)) > 0) captured.append(buffer, count);
    fclose(file_);
    file_ = nullptr;
    return captured;
  }

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    end = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Every writer pauses between its echo and its write of the line, which is
// where another writer gets in when nothing holds the two together: a yield
// each time, and now and then a sleep, which hands the processor over even
// when there is only one.
void PauseBeforeTheWrite(fake::HookedCall call) {
  if (call != fake::HookedCall::kWriteBytes) return;
  thread_local int writes = 0;
  if (++writes % 16 == 0)
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  else
    std::this_thread::yield();
}

// The one order that only the sink's lock keeps: with the console flag set, a
// forced line is echoed to standard output and written to the file, and the
// two hold the same lines in the same order.
TEST_F(LogRaceTest, ForcedLinesReachConsoleAndFileInTheSameOrder) {
  constexpr int kEchoThreads = 8;
  constexpr int kEchoLines = 1000;
  ZnConfig config;
  memset(&config, 0, sizeof(config));
  config.console = 1;
  settings::ReplaceConfig(config);
  const fake::ScopedCallHook hook(PauseBeforeTheWrite);

  StdoutCapture capture;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kEchoThreads; ++t) {
    threads.emplace_back([t, &go] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int sequence = 0; sequence < kEchoLines; ++sequence)
        LogWrite(true, "echo", "%d %d", t, sequence);
    });
  }
  go.store(true, std::memory_order_release);
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> echoed = SplitLines(capture.Finish());
  const std::vector<std::string> filed = SplitLines(platform_.state().files[kLogFile]);

  ASSERT_EQ(echoed.size(), static_cast<size_t>(kEchoThreads * kEchoLines));
  ASSERT_EQ(filed.size(), echoed.size());
  for (size_t i = 0; i < echoed.size(); ++i)
    ASSERT_EQ(echoed[i], filed[i]) << "line " << i << " of " << echoed.size();
}

}  // namespace
}  // namespace zn::log
