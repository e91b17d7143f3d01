// test_soak.cpp - the log under load: writers racing a thread that keeps
// replacing the configuration. Every line that reaches the file or standard
// output must be whole and well-formed, every forced line must be in the file
// exactly once, no line may appear twice in the same place, and the lines
// that reach both places come in the same order in both.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "harness.h"
#include "soak_line.h"

namespace zn::test {
namespace {

using LineId = std::pair<uint32_t, uint32_t>;  // thread, sequence

// Splits `text` into CR LF lines; the text must end in CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text ends in a partial line: " << text.substr(start, 80);
      break;
    }
    lines.push_back(text.substr(start, end + 2 - start));
    start = end + 2;
  }
  return lines;
}

// The (thread, sequence) that `line` names; (UINT32_MAX, UINT32_MAX) if none.
LineId IdOf(const std::string& line) {
  unsigned thread = 0, sequence = 0;
  if (sscanf(line.c_str(), "soak  T%u-%u-", &thread, &sequence) != 2)
    return {UINT32_MAX, UINT32_MAX};
  return {thread, sequence};
}

// Checks that `line` is exactly the line its (thread, sequence) names, and
// counts it.
void CheckLine(const std::string& line, std::map<LineId, int>* seen, const char* where) {
  const LineId id = IdOf(line);
  if (id.first == UINT32_MAX) {
    ADD_FAILURE() << "foreign line in " << where << ": " << line.substr(0, 80);
    return;
  }
  EXPECT_EQ(line, soak::Line(id.first, id.second)) << "broken line in " << where;
  ++(*seen)[id];
}

// The lines that reached standard output and the file, which must be the
// same lines in the same order.
void ExpectSameOrder(const std::vector<std::string>& echoed,
                     const std::vector<std::string>& filed) {
  ASSERT_EQ(echoed.size(), filed.size());
  for (size_t i = 0; i < filed.size(); ++i)
    ASSERT_EQ(echoed[i], filed[i]) << "line " << i << " of " << filed.size();
}

TEST(LogSoak, LinesStayWholeWhileTheConfigurationChanges) {
  TestHome home;
  std::filesystem::create_directories(home.makerFolder());
  const ProbeResult result = home.RunProbe({"soak", "2", "8"});
  ASSERT_EQ(result.exitCode, 0) << result.output.substr(0, 200);

  // Standard output: the echoes, then the probe's counts.
  const size_t counts = result.output.find("thread0=");
  ASSERT_NE(counts, std::string::npos);
  std::map<LineId, int> echoed;
  const std::vector<std::string> stdoutLines = SplitLines(result.output.substr(0, counts));
  for (const std::string& line : stdoutLines) CheckLine(line, &echoed, "stdout");

  std::map<LineId, int> filed;
  const std::vector<std::string> fileLines =
      SplitLines(ReadFileBytes(home.logFolder() / "gpu-.txt"));
  for (const std::string& line : fileLines) CheckLine(line, &filed, "the log file");

  // The lines that went to both places (forced while the console flag was
  // set) come in the same order in both.
  std::vector<std::string> bothFromStdout;
  for (const std::string& line : stdoutLines)
    if (filed.count(IdOf(line)) != 0) bothFromStdout.push_back(line);
  std::vector<std::string> bothFromFile;
  for (const std::string& line : fileLines)
    if (echoed.count(IdOf(line)) != 0) bothFromFile.push_back(line);
  EXPECT_FALSE(bothFromFile.empty());
  ExpectSameOrder(bothFromStdout, bothFromFile);

  uint64_t forced = 0;
  for (uint32_t thread = 0; thread < 8; ++thread) {
    const uint32_t count = std::stoul(result.Value("thread" + std::to_string(thread)));
    EXPECT_GT(count, 0u);
    for (uint32_t sequence = 0; sequence < count; ++sequence) {
      if (!soak::IsForced(sequence)) continue;
      ++forced;
      const auto found = filed.find({thread, sequence});
      EXPECT_TRUE(found != filed.end() && found->second == 1)
          << "forced line " << thread << "-" << sequence;
    }
  }
  for (const auto& [id, times] : filed) EXPECT_LE(times, 1) << id.first << "-" << id.second;
  for (const auto& [id, times] : echoed) {
    EXPECT_LE(times, 1) << id.first << "-" << id.second;
    // An unforced line goes to the console or to the file, never to both.
    EXPECT_TRUE(soak::IsForced(id.second) || filed.count(id) == 0)
        << "unforced line in both places: " << id.first << "-" << id.second;
  }
  // Unforced lines got through too, in both places, while the flags flipped.
  EXPECT_GT(filed.size(), forced);
  EXPECT_FALSE(echoed.empty());
}

// With the console flag set, a forced line is echoed to standard output and
// written to the file; the two must hold the same lines in the same order,
// however many threads log at once.
TEST(LogSoak, EchoAndFileHoldTheSameLinesInTheSameOrder) {
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  TestHome home;
  std::filesystem::create_directories(home.makerFolder());
  const ProbeResult result =
      home.RunProbe({"echo", std::to_string(kThreads), std::to_string(kLines)});
  ASSERT_EQ(result.exitCode, 0) << result.output.substr(0, 200);

  const std::vector<std::string> filed = SplitLines(ReadFileBytes(home.logFolder() / "gpu-.txt"));
  // Each thread's lines, whole and in the order it wrote them.
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : filed) {
    int thread = -1, sequence = -1;
    ASSERT_EQ(sscanf(line.c_str(), "echo  %d %d", &thread, &sequence), 2) << line;
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
    ASSERT_EQ(line,
              "echo  " + std::to_string(thread) + " " + std::to_string(next[thread]) + "\r\n");
    ++next[thread];
  }
  EXPECT_EQ(filed.size(), static_cast<size_t>(kThreads * kLines));
  ExpectSameOrder(SplitLines(result.output), filed);
}

}  // namespace
}  // namespace zn::test
