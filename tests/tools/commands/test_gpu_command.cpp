// test_gpu_command.cpp - "zninfo gpu" run in a process of its own: driver
// texts given on the command line, classified by the loaded library, and the
// line it logs of them in zninfo's own log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

using nlohmann::json;
using raw_output::Zninfo;
using raw_output::ZninfoRun;

struct GpuCase {
  const char* name;
  const char* vendor;
  const char* version;
  const char* cardType;
  int major;
  int minor;
};

void PrintTo(const GpuCase& c, std::ostream* os) { *os << c.name; }

class GpuTexts : public testing::TestWithParam<GpuCase> {};

TEST_P(GpuTexts, AreClassifiedByTheLibrary) {
  const GpuCase& c = GetParam();
  TestHome home;
  const ZninfoRun run = Zninfo(home, {"--json", "gpu", c.vendor, "some renderer", c.version});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run["/source"], "arguments");
  EXPECT_EQ(run["/vendor"], c.vendor);
  EXPECT_EQ(run["/cardType"], c.cardType);
  EXPECT_EQ(run["/openGLVersion/major"], c.major);
  EXPECT_EQ(run["/openGLVersion/minor"], c.minor);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, GpuTexts,
    testing::Values(GpuCase{"Intel", "Intel", "4.6.0 Build 26", "GRAPH_CARD_INTEL", 4, 6},
                    GpuCase{"Nvidia", "NVIDIA Corporation", "4.6.0 NVIDIA 535", "GRAPH_CARD_NVIDIA",
                            4, 6},
                    GpuCase{"Ati", "ATI Technologies Inc.", "3.3", "GRAPH_CARD_AMD", 3, 3},
                    GpuCase{"Mesa", "Mesa/X.org", "OpenGL ES 3.2", "GRAPH_CARD_UNKNOWN", 0, 0}),
    [](const testing::TestParamInfo<GpuCase>& info) { return info.param.name; });

// To zninfo's own log file: the application's ("gpu-.txt" here) is not made.
TEST(Gpu, TheLibraryLogsTheVersionItWasGivenToZninfosOwnLog) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ZninfoRun run = Zninfo(home, {"gpu", "Intel", "r", "4.5"}, kNoIndex);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-zninfo.txt"),
            "unknown  window raw opengl version 4.5\r\n");
  EXPECT_FALSE(std::filesystem::exists(home.logFolder() / "gpu-.txt"));
  EXPECT_TRUE(Contains(run.output, "zninfo's own log file")) << run.output;
  // An application that is itself started as "zninfo" (in any letter case,
  // which Windows does not tell apart) keeps its log too.
  const ZninfoRun named = Zninfo(home, {"gpu", "Intel", "r", "4.6"}, {{"zn_index", "ZNinfo"}});
  ASSERT_EQ(named.exitCode, 0) << named.output;
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-zninfo.txt"),
            "unknown  window raw opengl version 4.5\r\n");
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-zninfo-own.txt"),
            "unknown  window raw opengl version 4.6\r\n");
}

}  // namespace
}  // namespace zn::test
