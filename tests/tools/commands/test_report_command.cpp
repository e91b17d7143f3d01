// test_report_command.cpp - "zninfo report" run in a process of its own:
// --redact on what is added at the end.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

using nlohmann::json;
using raw_output::Zninfo;
using raw_output::ZninfoRun;

void Strings(const json& value, std::vector<std::string>* strings) {
  if (value.is_string()) strings->push_back(value.get<std::string>());
  if (value.is_structured())
    for (const json& item : value) Strings(item, strings);
}

// The error that the page cannot be written comes after the report is
// redacted, and names the page's folder, in the profile.
TEST(Report, RedactsTheErrorAddedAtTheEnd) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
#if defined(_WIN32)
  const char* system = getenv("USERPROFILE");
  ASSERT_NE(system, nullptr);
  const std::string profile = system, separator = "\\";
  Environment environment = {{"DISPLAY", ""}};
#else
  const std::string profile = (home.appData() / "J\xC3\xBCrgen Maria").string(), separator = "/";
  Environment environment = {{"DISPLAY", ""}, {"HOME", profile}, {"USER", "J\xC3\xBCrgen Maria"}};
#endif
  const std::string page = separator + "no-such-folder" + separator + "page.html";
  const ZninfoRun run =
      Zninfo(home, {"--json", "report", "--redact", "--html", profile + page}, environment);
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(run["/page"], "<profile>" + page) << run.output;
  const json& error = run["/error"];
  ASSERT_TRUE(error.is_string()) << run.output;
  EXPECT_EQ(error.get<std::string>().rfind("cannot write the page <profile>" + page + ": ", 0), 0u)
      << error;
  std::vector<std::string> strings;
  Strings(run.report, &strings);
  for (const std::string& text : strings) EXPECT_FALSE(Contains(text, profile)) << text;
}

}  // namespace
}  // namespace zn::test
