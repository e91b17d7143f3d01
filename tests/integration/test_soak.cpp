// test_soak.cpp - the log under load: writers racing a thread that keeps
// replacing the configuration. Every line that reaches the file or standard
// output must be whole and well-formed, every forced line must be in the file
// exactly once, and no line may appear twice in the same place.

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

// Checks that `line` is exactly the line (thread, sequence) names, and counts it.
void CheckLine(const std::string& line, std::map<LineId, int>* seen, const char* where) {
  unsigned thread = 0, sequence = 0;
  if (sscanf(line.c_str(), "soak  T%u-%u-", &thread, &sequence) != 2) {
    ADD_FAILURE() << "foreign line in " << where << ": " << line.substr(0, 80);
    return;
  }
  EXPECT_EQ(line, soak::Line(thread, sequence)) << "broken line in " << where;
  ++(*seen)[{thread, sequence}];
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
  for (const std::string& line : SplitLines(result.output.substr(0, counts)))
    CheckLine(line, &echoed, "stdout");

  std::map<LineId, int> filed;
  for (const std::string& line : SplitLines(ReadFileBytes(home.logFolder() / "gpu-.txt")))
    CheckLine(line, &filed, "the log file");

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
  for (const auto& [id, times] : echoed) EXPECT_LE(times, 1) << id.first << "-" << id.second;
  // Unforced lines got through too, in both places, while the flags flipped.
  EXPECT_GT(filed.size(), forced);
  EXPECT_FALSE(echoed.empty());
}

}  // namespace
}  // namespace zn::test
