// test_no_opengl.cpp - "zninfo gpu" and "zninfo report" on a machine where no
// OpenGL driver answers: gpu fails with the reason, and the report still
// comes whole, its GPU section saying why it has no driver texts.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

#if !defined(_WIN32)

using Json = nlohmann::json;
using lf_output::JsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

// No X display, and the EGL dispatcher given no driver to load (glvnd reads
// its list of drivers from this variable): as a machine without a GPU driver.
const Environment kNoDriver = {
    {"zn_index", ""}, {"DISPLAY", ""}, {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json"}};
const std::string kWhy =
    "no OpenGL context: no X display (DISPLAY is not set) and no surfaceless "
    "EGL platform";

TEST(NoOpenGL, GpuSaysWhyAndTheReportSaysItInItsGpuSection) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const ProbeResult gpu = home.RunProgram("zninfo", {"gpu"}, kNoDriver, true);
  if (gpu.exitCode == 0) GTEST_SKIP() << "this EGL finds a driver all the same: " << gpu.output;
  EXPECT_EQ(gpu.exitCode, 2);
  EXPECT_TRUE(Contains(gpu.output, "zninfo gpu: " + kWhy)) << gpu.output;

  const ZninfoResult report = Zninfo(home, {"report"}, kNoDriver);
  EXPECT_EQ(report.exitCode, 0) << report.output;
  EXPECT_TRUE(Contains(report.output, "== GPU ==\n\n  not available: " + kWhy + "\n"))
      << report.output;
  // The sections after it are there all the same.
  EXPECT_TRUE(Contains(report.output, "== Adapters ==")) << report.output;
  const ZninfoResult json = Zninfo(home, {"--json", "report"}, kNoDriver);
  EXPECT_EQ(JsonOf(json)["gpu"]["error"], kWhy) << json.output;
}

#endif

}  // namespace
}  // namespace zn::test
