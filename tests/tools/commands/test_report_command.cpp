// test_report_command.cpp - "zninfo report" run in a process of its own: its
// sections as JSON and as text, --redact on what is added at the end, and a
// page that is a new file of zninfo's own, never written through a link.

#include <gtest/gtest.h>

#include <stdlib.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

// zninfo_run.h says how its two readers of zninfo's output differ; each test
// keeps the one it was written with.
namespace read_raw {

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

}  // namespace read_raw

namespace read_lf {

using Json = nlohmann::json;
using lf_output::JsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

#ifndef _WIN32
// A link that another user put at the page's name (in /tmp, say, where
// anyone may make one) names a file that only root may write: zninfo run as
// root writes neither through the link nor over it.
TEST(SupportReport, ThePageIsNotWrittenThroughALink) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const std::filesystem::path target = home.appData() / "root-only.txt";
  WriteFileBytes(target, "root's");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const std::filesystem::path page = home.appData() / "evil.html";
  std::filesystem::create_symlink(target, page);

  const ZninfoResult run = Zninfo(home, {"--json", "report", "--html", page.string()},
                                  {{"zn_index", ""}, {"DISPLAY", ""}});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(JsonOf(run).value("error", "").find(page.string() + " is a symbolic link"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFileBytes(target), "root's");
  EXPECT_TRUE(std::filesystem::is_symlink(page));
  EXPECT_FALSE(std::filesystem::exists(page.string() + ".lock"));
}

// A page that replaces an earlier file is zninfo's own: it takes neither
// the earlier file's owner nor its permissions.
TEST(SupportReport, ThePageIsANewFileOfZninfosOwn) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const std::filesystem::path page = home.appData() / "page.html";
  WriteFileBytes(page, "someone else's");
  ASSERT_EQ(chmod(page.c_str(), 0666), 0);
  if (geteuid() == 0) ASSERT_EQ(chown(page.c_str(), 1234, 1234), 0);
  const ZninfoResult run =
      Zninfo(home, {"report", "--html", page.string()}, {{"zn_index", ""}, {"DISPLAY", ""}});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  struct stat info;
  ASSERT_EQ(stat(page.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, geteuid());
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(info.st_mode & 07777, 0644u & ~mask);
  EXPECT_NE(ReadFileBytes(page).find("<html"), std::string::npos);
}
#endif

TEST(SupportReport, HoldsItsSectionsAsJsonAndAsText) {
  TestHome home;
  home.WriteSettings("gpu.trace_al\r\ngpu.info\r\ngpu.version = 2\r\n");
  std::filesystem::create_directories(home.logFolder());
  WriteFileBytes(home.logFolder() / "gpu-r.txt", "unknown  earlier line\r\n");
  // No display: the GPU section says why there is no context instead.
  const Environment environment = {{"zn_index", "r"}, {"DISPLAY", ""}};

  const ZninfoResult json = Zninfo(home, {"--json", "report"}, environment);
  ASSERT_EQ(json.exitCode, 0) << json.output;
  const auto report = nlohmann::ordered_json::parse(json.output, nullptr, false);
  ASSERT_TRUE(report.is_object()) << "the library's notice leaked into the JSON: " << json.output;
  std::vector<std::string> keys;
  for (const auto& item : report.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"headline", "problems", "status", "check", "gpu",
                                            "adapters", "displays", "system", "library", "logFiles",
                                            "logTail", "notices"}));
  EXPECT_EQ(report["headline"]["logging"], true);
  EXPECT_EQ(report["headline"]["settingsFile"]["warningCount"], 1);
  EXPECT_EQ(report["check"]["lines"].size(), 3u);
  EXPECT_EQ(report["logFiles"]["files"][0]["name"], "gpu-r.txt");
  // Natively the GPU section makes a context; the library in zninfo's own
  // process then logs to a file of zninfo's own, not to this one.
  EXPECT_NE(report["logFiles"]["files"][0]["access"], "held");
  EXPECT_NE(report["headline"]["logFileHeld"], true);
  EXPECT_EQ(report["logTail"]["lines"][0], "unknown  earlier line");
  EXPECT_EQ(report["notices"][0], "force gpu verison=2!");
  EXPECT_FALSE(report["system"]["summary"].get<std::string>().empty());
  // The flavour is the loader's name for it in both places; the words for
  // it are the text's.
  EXPECT_EQ(report["library"]["flavour"], report["status"]["libraryFlavour"]);
  EXPECT_EQ(report["library"]["flavour"].get<std::string>().find(' '), std::string::npos);
  // The loaded library's own build identity, by which its symbols are
  // found: in the status and in its file's record, and not zninfo's.
  const std::string identity = report["library"].value("buildIdentity", "");
  EXPECT_EQ(identity, report["status"].value("libraryBuildIdentity", "")) << report["library"];
  EXPECT_GE(identity.size(), 33u) << identity;
  EXPECT_EQ(identity.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << identity;
  EXPECT_EQ(Zninfo(home, {"--version"}).output.find(identity), std::string::npos);

  const ZninfoResult text = Zninfo(home, {"report"}, environment);
  ASSERT_EQ(text.exitCode, 0) << text.output;
  size_t at = 0;
  for (const std::string& part :
       std::vector<std::string>{"znutils support report",
                                "  ! Settings file read, 1 warning",
                                "== Problems found ==",
                                "  WARNING  Settings file, line 1: unknown key",
                                "== Status ==",
                                "== Settings check ==",
                                "did you mean \"gpu.trace_all\"?",
                                "== GPU ==",
                                "== Adapters ==",
                                "== Displays ==",
                                "== System ==",
                                "  processor",
                                "== Library file ==",
                                "  build identity     " + identity,
                                "  version",
                                "== Log files ==",
                                "== End of the log ==",
                                "  unknown  earlier line",
                                "== Library notices ==",
                                "  force gpu verison=2!"}) {
    const size_t found = text.output.find(part, at);
    ASSERT_NE(found, std::string::npos) << "no \"" << part << "\" in order in:\n" << text.output;
    at = found;
  }
}

}  // namespace read_lf

}  // namespace
}  // namespace zn::test
