// test_support.cpp - the support workflow's commands run for real, in
// processes of their own against a prepared maker folder: init, set and
// unset on the real file system, and the log files while a process holds one.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

#include "child_process.h"
#include "harness.h"
#include "tools/host/file_users.h"
#include "zninfo/logs/log_tail.h"

namespace zn::test {
namespace {

using Json = nlohmann::json;

const Environment kNoIndex = {{"zn_index", ""}};

// The line end that zninfo gives a new line in a file without one.
#ifdef _WIN32
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

struct ZninfoResult {
  int exitCode;
  std::string output;
};

// Text output with LF line ends; standard output in text mode on Windows
// writes CR LF.
ZninfoResult Zninfo(const TestHome& home, const std::vector<std::string>& args,
                    const Environment& environment = kNoIndex) {
  const ProbeResult result = home.RunProgram("zninfo", args, environment);
  std::string output;
  for (size_t i = 0; i < result.output.size(); ++i)
    if (!(result.output[i] == '\r' && i + 1 < result.output.size() && result.output[i + 1] == '\n'))
      output += result.output[i];
  return {result.exitCode, output};
}

// The JSON object in zninfo's output (the library may print a notice first).
Json JsonOf(const ZninfoResult& run) {
  const size_t start = run.output.find('{');
  return start == std::string::npos ? Json()
                                    : Json::parse(run.output.substr(start), nullptr, false);
}

// The whole standard output as one JSON object, or null when it is not one.
Json OnlyJsonOf(const ZninfoResult& run) {
  const Json json = Json::parse(run.output, nullptr, false);
  return json.is_object() ? json : Json();
}

std::filesystem::path SettingsFile(const TestHome& home) {
  return home.makerFolder() / "debug.txt";
}

TEST(SupportInit, MakesTheFolderAndACommentedFileButNeverOverwrites) {
  TestHome home;
  const ZninfoResult made = Zninfo(home, {"--json", "init"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_EQ(JsonOf(made)["status"], "created");
  EXPECT_EQ(JsonOf(made)["outcome"]["traceLevel"], 0);
  const std::string text = ReadFileBytes(SettingsFile(home));
  EXPECT_NE(text.find("#gpu.trace_all"), std::string::npos);

  const ZninfoResult check = Zninfo(home, {"check"});
  EXPECT_EQ(check.exitCode, 0) << check.output;

  const ZninfoResult again = Zninfo(home, {"init"});
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), text);
}

TEST(SupportSet, EditsAHandWrittenFileAndUnsetGivesItBack) {
  TestHome home;
  const std::string original = "# case 4711\r\n  gpu.version = 1\r\ngpu.fps";
  home.WriteSettings(original);

  const ZninfoResult set = Zninfo(home, {"set", "gpu.trace_all"});
  ASSERT_EQ(set.exitCode, 0) << set.output;
  EXPECT_NE(set.output.find("At the next load: trace level TRACE_ALL"), std::string::npos)
      << set.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), original + "\r\ngpu.trace_all");

  const ZninfoResult version = Zninfo(home, {"--json", "set", "gpu.version", "2"});
  ASSERT_EQ(version.exitCode, 0) << version.output;
  EXPECT_EQ(JsonOf(version)["outcome"]["gpuVersion"], 2);
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)),
            "# case 4711\r\n  gpu.version = 2\r\ngpu.fps\r\ngpu.trace_all");

  ASSERT_EQ(Zninfo(home, {"set", "gpu.version", "1"}).exitCode, 0);
  const ZninfoResult unset = Zninfo(home, {"unset", "gpu.trace_all"});
  ASSERT_EQ(unset.exitCode, 0) << unset.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), original);
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "debug.txt.lock"));
}

TEST(SupportSet, RefusesAnUnknownKeyAndLeavesTheFile) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  // Refusals go to standard error; the JSON carries them to the harness.
  const ZninfoResult typo = Zninfo(home, {"--json", "set", "gpu.trace_al"});
  EXPECT_EQ(typo.exitCode, 2);
  EXPECT_EQ(JsonOf(typo)["status"], "refused");
  EXPECT_EQ(JsonOf(typo)["nextLoad"],
            "At the next load: trace level TRACE_INFO, console off, fps off, GPU version not "
            "forced, fence sync not disabled");
  EXPECT_NE(JsonOf(typo)["message"].get<std::string>().find("did you mean \"gpu.trace_all\"?"),
            std::string::npos)
      << typo.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.info\n");

  const ZninfoResult forced = Zninfo(home, {"set", "gpu.trace_al", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.info\ngpu.trace_al\n");
}

TEST(SupportSet, AnotherEditorsLockFileStopsItAndStays) {
  TestHome home;
  // Both commands would change this file.
  const std::string file = "\xEF\xBB\xBFgpu.info\n";
  home.WriteSettings(file);
  WriteFileBytes(home.makerFolder() / "debug.txt.lock", "half");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--json", "set", "gpu.fps"}, {"--json", "fix"}}) {
    const ZninfoResult run = Zninfo(home, command);
    EXPECT_EQ(run.exitCode, 2) << command[1];
    EXPECT_NE(run.output.find("another zninfo"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFileBytes(SettingsFile(home)), file);
    EXPECT_EQ(ReadFileBytes(home.makerFolder() / "debug.txt.lock"), "half");
  }
}

TEST(SupportSet, ATraceKeyReplacesTheOtherTraceKeysSoCheckFindsNothing) {
  TestHome home;
  home.WriteSettings("gpu.info\r\ngpu.fps\r\ngpu.print_call\r\n");
  const ZninfoResult set = Zninfo(home, {"--json", "set", "gpu.trace_all"});
  ASSERT_EQ(set.exitCode, 0) << set.output;
  EXPECT_EQ(JsonOf(set)["removedLines"], Json::array({1, 3})) << set.output;
  EXPECT_EQ(JsonOf(set)["warningCount"], 0) << set.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.fps\r\ngpu.trace_all\r\n");
  EXPECT_EQ(Zninfo(home, {"check"}).exitCode, 0);
}

// Sets the file's last write back to 2001, which no write of now keeps.
bool MakeLastWriteOld(const std::filesystem::path& path) {
#ifdef _WIN32
  const HANDLE file = CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME old;
  old.dwLowDateTime = 0x44FF8000;  // 2001-09-09, in 100 ns since 1601
  old.dwHighDateTime = 0x01C138D1;
  const bool set = SetFileTime(file, nullptr, nullptr, &old) != 0;
  CloseHandle(file);
  return set;
#else
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  return utimensat(AT_FDCWD, path.c_str(), old, 0) == 0;
#endif
}

// Notepad's "Unicode": every line and line end comes through, and the file
// is then read without a word about its encoding.
TEST(SupportFix, ConvertsUtf16AndRemovesAByteOrderMarkAndElseWritesNothing) {
  TestHome home;
  ASSERT_EQ(Zninfo(home, {"fix"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder())) << "fix made the maker folder";

  home.WriteSettings(std::string("\xFF\xFE#\0 \0\xE9\0\r\0\n\0g\0p\0u\0.\0f\0p\0s\0\n\0", 28));
  const ZninfoResult fixed = Zninfo(home, {"--json", "fix"});
  ASSERT_EQ(fixed.exitCode, 0) << fixed.output;
  EXPECT_EQ(OnlyJsonOf(fixed)["status"], "changed") << fixed.output;
  EXPECT_EQ(OnlyJsonOf(fixed)["outcome"]["fps"], true) << fixed.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "# \xC3\xA9\r\ngpu.fps\n");
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "debug.txt.lock"));
  const ZninfoResult check = Zninfo(home, {"check"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(check.output.find("UTF"), std::string::npos) << check.output;

  // Nothing to do: said, and the file is not written again.
  ASSERT_TRUE(MakeLastWriteOld(SettingsFile(home)));
  const auto written = std::filesystem::last_write_time(SettingsFile(home));
  const ZninfoResult again = Zninfo(home, {"fix"});
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find("nothing to fix"), std::string::npos) << again.output;
  EXPECT_TRUE(std::filesystem::last_write_time(SettingsFile(home)) == written);

  // Larger than the library reads, but not once it is UTF-8.
  std::string large = "\xFF\xFE";
  for (const char c : std::string(50000, '#') + "\r\ngpu.info\r\n") large += {c, '\0'};
  home.WriteSettings(large);
  const ZninfoResult converted = Zninfo(home, {"fix"});
  EXPECT_EQ(converted.exitCode, 0) << converted.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), std::string(50000, '#') + "\r\ngpu.info\r\n");

  home.WriteSettings("\xEF\xBB\xBFgpu.info\r\n");
  const ZninfoResult unset = Zninfo(home, {"unset", "gpu.info"});
  EXPECT_NE(unset.output.find("a byte-order mark is glued to it"), std::string::npos)
      << unset.output;
  const ZninfoResult mark = Zninfo(home, {"fix"});
  EXPECT_EQ(mark.exitCode, 0) << mark.output;
  EXPECT_NE(mark.output.find("removed the UTF-8 byte-order mark"), std::string::npos)
      << mark.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.info\r\n");
  EXPECT_EQ(Zninfo(home, {"check"}).exitCode, 0);
}

struct UnreadCase {
  const char* name;
  std::string file;
  std::vector<std::string> command;
  const char* reason;  // part of the message
};

void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

const std::string kUtf16 = std::string("\xFF\xFEg\0p\0u\0.\0f\0p\0s\0\r\0\n\0", 18);
// One byte past the library's limit, and a whole number of zninfo's reads.
const std::string kPastTheLimit = "gpu.fps\n" + std::string(65537 - 8, '#');

class UnreadFile : public testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadFile, IsRefusedWithCheckReasonAndLeftWhole) {
  const UnreadCase& c = GetParam();
  TestHome home;
  home.WriteSettings(c.file);
  std::vector<std::string> args = {"--json"};
  args.insert(args.end(), c.command.begin(), c.command.end());
  const ZninfoResult json = Zninfo(home, args);
  EXPECT_EQ(json.exitCode, 2) << json.output;
  const Json report = OnlyJsonOf(json);
  ASSERT_TRUE(report.is_object()) << "not one JSON object: " << json.output;
  EXPECT_EQ(report["status"], "refused");
  EXPECT_NE(report.value("error", "").find(c.reason), std::string::npos) << json.output;
  // A refusal carries what every report carries.
  EXPECT_TRUE(report.contains("library") && report["library"].is_string()) << json.output;
  EXPECT_TRUE(report.contains("notices") && report["notices"].is_array()) << json.output;
  EXPECT_EQ(report["outcome"]["traceLevel"], 0) << "the library reads nothing from it";
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), c.file);

  const ZninfoResult text = Zninfo(home, c.command);
  EXPECT_EQ(text.exitCode, 2) << text.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), c.file);
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "debug.txt.lock"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadFile,
    testing::Values(
        UnreadCase{
            "SetUtf16", kUtf16, {"set", "gpu.trace_all"}, "\"zninfo fix\" saves it as UTF-8"},
        UnreadCase{"UnsetUtf16", kUtf16, {"unset", "gpu.fps"}, "\"zninfo fix\" saves it as UTF-8"},
        UnreadCase{"SetPastTheLimit", kPastTheLimit, {"set", "gpu.trace_all"}, "larger than 65536"},
        UnreadCase{"UnsetPastTheLimit", kPastTheLimit, {"unset", "gpu.fps"}, "larger than 65536"},
        UnreadCase{
            "FixLoneSurrogate", std::string("\xFF\xFEg\0\x00\xD8", 6), {"fix"}, "lone surrogate"}),
    [](const testing::TestParamInfo<UnreadCase>& test) { return test.param.name; });

TEST(SupportUnset, AFileAtTheLimitIsEditedWhole) {
  TestHome home;
  const std::string kept = std::string(65527, '#') + "\n";
  home.WriteSettings(kept + "gpu.fps\n");
  ASSERT_EQ(ReadFileBytes(SettingsFile(home)).size(), 65536u);
  const ZninfoResult run = Zninfo(home, {"unset", "gpu.fps"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), kept);
}

TEST(SupportSet, ADebugTxtThatIsAFolderIsCalledOneBySetUnsetAndInit) {
  TestHome home;
  std::filesystem::create_directories(SettingsFile(home));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--json", "set", "gpu.fps"},
        {"--json", "unset", "gpu.fps"},
        {"--json", "init"}}) {
    const ZninfoResult run = Zninfo(home, command);
    EXPECT_EQ(run.exitCode, 2) << command[1] << ": " << run.output;
    const std::string error = OnlyJsonOf(run).value("error", "");
    EXPECT_NE(error.find("it is a folder, not a file"), std::string::npos) << error;
    EXPECT_EQ(error.find("change it"), std::string::npos) << error;
    EXPECT_EQ(error.find("denied"), std::string::npos) << error;
  }
  EXPECT_TRUE(std::filesystem::is_directory(SettingsFile(home)));
}

TEST(SupportSet, AVersionTheLibraryIgnoresIsRefusedUnlessForced) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\n");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--json", "set", "gpu.version", "3"},
        {"--json", "set", "gpu.version"}}) {
    const ZninfoResult run = Zninfo(home, command);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(OnlyJsonOf(run)["outcome"]["gpuVersion"], 2) << run.output;
    EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.version = 2\n");
  }
  EXPECT_EQ(Zninfo(home, {"set", "gpu.version", "3", "--force"}).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.version = 3\n");
}

TEST(SupportSet, UnsetAfterSetLeavesNoFileAndNoFolderThatSetMade) {
  TestHome home;
  ASSERT_FALSE(std::filesystem::exists(home.makerFolder()));
  ASSERT_EQ(Zninfo(home, {"set", "gpu.trace_al"}).exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder())) << "a refused set left its folder";

  ASSERT_EQ(Zninfo(home, {"set", "gpu.trace_all"}).exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(SettingsFile(home)));
  const ZninfoResult unset = Zninfo(home, {"--json", "unset", "gpu.trace_all"});
  EXPECT_EQ(unset.exitCode, 0) << unset.output;
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder())) << unset.output;

  // A folder that holds something else (the log folder) stays; the file goes.
  std::filesystem::create_directories(home.logFolder());
  ASSERT_EQ(Zninfo(home, {"set", "gpu.trace_all"}).exitCode, 0);
  ASSERT_EQ(Zninfo(home, {"unset", "gpu.trace_all"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(SettingsFile(home)));
  EXPECT_TRUE(std::filesystem::is_directory(home.logFolder()));
}

#ifdef _WIN32
TEST(SupportSet, TheNewFileKeepsTheOldOnesAttributes) {
  TestHome home;
  home.WriteSettings("gpu.info\r\n");
  const std::wstring file = SettingsFile(home).wstring();
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  const ZninfoResult run = Zninfo(home, {"set", "gpu.fps"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.info\r\ngpu.fps\r\n");
  const DWORD attributes = GetFileAttributesW(file.c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << std::hex << attributes;
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The access list of `path` in SDDL, or why it cannot be had.
std::wstring AccessListOf(const std::filesystem::path& path) {
  DWORD needed = 0;
  GetFileSecurityW(path.wstring().c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<uint64_t> descriptor(needed / sizeof(uint64_t) + 1);
  wchar_t* text = nullptr;
  if (!GetFileSecurityW(path.wstring().c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                        needed, &needed) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
    return L"error " + std::to_wstring(GetLastError());
  std::wstring list = text;
  LocalFree(text);
  return list;
}

// A debug.txt that only its owner and the system may open stays so. (Under
// Wine, which keeps an access list as Linux permissions, ReplaceFileW gave
// the new file the folder's, readable by everyone.)
TEST(SupportSet, TheNewFileKeepsTheOldOnesAccessList) {
  TestHome home;
  home.WriteSettings("gpu.info\r\n");
  const std::filesystem::path file = SettingsFile(home);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<uint64_t> user(64);
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(),
                                  static_cast<DWORD>(user.size() * sizeof(user[0])), &size));
  CloseHandle(token);
  wchar_t* sid = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid));
  const std::wstring ownerOnly = L"D:P(A;;FA;;;SY)(A;;FA;;;" + std::wstring(sid) + L")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      ownerOnly.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
  ASSERT_TRUE(SetFileSecurityW(file.wstring().c_str(), DACL_SECURITY_INFORMATION, descriptor));
  LocalFree(descriptor);
  const std::wstring before = AccessListOf(file);
  ASSERT_EQ(before.find(L"WD"), std::wstring::npos) << "everyone may read it already";

  const ZninfoResult run = Zninfo(home, {"set", "gpu.fps"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(file), "gpu.info\r\ngpu.fps\r\n");
  EXPECT_EQ(AccessListOf(file), before);
}
#else
// The tests run as root, so the file can belong to someone else.
TEST(SupportSet, TheNewFileKeepsTheOldOnesOwnerAndMode) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  const std::string file = SettingsFile(home).string();
  // chown clears set-ID bits, so the owner must be given before the mode.
  if (geteuid() == 0) ASSERT_EQ(chown(file.c_str(), 1234, 1234), 0);
  ASSERT_EQ(chmod(file.c_str(), 02640), 0);
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  const ZninfoResult run = Zninfo(home, {"set", "gpu.fps"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.info\ngpu.fps\n");
  struct stat after;
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "not replaced in one step";
  EXPECT_EQ(after.st_mode & 07777, 02640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST(SupportSet, ALinkStaysALinkAndItsTargetChanges) {
  TestHome home;
  home.WriteSettings("");
  std::filesystem::remove(SettingsFile(home));
  const std::filesystem::path elsewhere = home.appData() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  WriteFileBytes(elsewhere / "settings.txt", "gpu.info\n");
  std::filesystem::create_symlink("../elsewhere/settings.txt", SettingsFile(home));

  const ZninfoResult set = Zninfo(home, {"set", "gpu.fps"});
  ASSERT_EQ(set.exitCode, 0) << set.output;
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile(home)));
  EXPECT_EQ(ReadFileBytes(elsewhere / "settings.txt"), "gpu.info\ngpu.fps\n");
  const ZninfoResult unset = Zninfo(home, {"unset", "gpu.info"});
  ASSERT_EQ(unset.exitCode, 0) << unset.output;
  const ZninfoResult emptied = Zninfo(home, {"unset", "gpu.fps"});
  ASSERT_EQ(emptied.exitCode, 0) << emptied.output;
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile(home))) << "a link's target is not removed";
  EXPECT_EQ(ReadFileBytes(elsewhere / "settings.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "settings.txt.lock"));
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "debug.txt.lock"));
}
#endif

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

// Neither a removal nor a replacement can change an immutable file (root
// makes one with chattr +i): the unset that would empty it fails, and says so.
TEST(SupportUnset, AFileThatCannotBeRemovedStaysAndTheUnsetFails) {
  TestHome home;
  home.WriteSettings("gpu.fps\n");
  const std::string file = SettingsFile(home).string();
  struct Immutable {
    int fd;
    bool set = false;
    explicit Immutable(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
      }
    }
    ~Immutable() {
      int flags = 0;
      if (set && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) close(fd);
    }
  } immutable(file);
  if (!immutable.set) GTEST_SKIP() << "cannot make a file immutable here (root, ext4 and the like)";

  const ZninfoResult run = Zninfo(home, {"--json", "unset", "gpu.fps"});
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(JsonOf(run)["status"], "failed") << run.output;
  EXPECT_EQ(JsonOf(run).value("message", "").find("removed"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.fps\n");
  EXPECT_FALSE(std::filesystem::exists(file + ".lock"));
}

// Links that loop name no file: every editing command says that it cannot
// follow them, and makes nothing.
TEST(SupportSet, ALinkThatLoopsIsOneThatCannotBeFollowed) {
  TestHome home;
  home.WriteSettings("");
  std::filesystem::remove(SettingsFile(home));
  std::filesystem::create_symlink("loop.txt", SettingsFile(home));
  std::filesystem::create_symlink("debug.txt", home.makerFolder() / "loop.txt");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--json", "set", "gpu.fps"},
        {"--json", "unset", "gpu.fps"},
        {"--json", "init"}}) {
    const ZninfoResult run = Zninfo(home, command);
    EXPECT_EQ(run.exitCode, 2) << command[1] << ": " << run.output;
    const std::string error = JsonOf(run).value("error", "");
    EXPECT_NE(error.find("cannot follow the link " + SettingsFile(home).string()),
              std::string::npos)
        << command[1] << ": " << error;
    EXPECT_EQ(error.find("cannot move"), std::string::npos) << command[1] << ": " << error;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile(home)));
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "debug.txt.lock"));
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "loop.txt.lock"));
}
#endif

// A read-only settings file was made so on purpose: an edit is refused in
// those words unless forced, and a forced one leaves it read-only (an edit
// that empties it leaves it there, empty).
TEST(SupportSet, AReadOnlyFileIsChangedOnlyWithForceAndStaysReadOnly) {
  TestHome home;
  const std::string original = "gpu.info" + kLineEnd;
  home.WriteSettings(original);
  const std::filesystem::path file = SettingsFile(home);
  struct ReadOnly {
    std::filesystem::path path;
    explicit ReadOnly(std::filesystem::path p) : path(std::move(p)) { Make(true); }
    ~ReadOnly() { Make(false); }  // so that the test's folder can go
    void Make(bool readOnly) const {
#ifdef _WIN32
      SetFileAttributesW(path.wstring().c_str(),
                         readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
      chmod(path.c_str(), readOnly ? 0444 : 0644);
#endif
    }
    bool Is() const {
#ifdef _WIN32
      const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
      return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
      struct stat info;
      return stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
#endif
    }
  } readOnly(file);
  ASSERT_TRUE(readOnly.Is());

  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--json", "set", "gpu.fps"}, {"--json", "unset", "gpu.info"}}) {
    const ZninfoResult run = Zninfo(home, command);
    EXPECT_EQ(run.exitCode, 2) << command[1] << ": " << run.output;
    EXPECT_EQ(OnlyJsonOf(run)["status"], "refused") << run.output;
    EXPECT_NE(OnlyJsonOf(run).value("error", "").find("debug.txt is read-only"), std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFileBytes(file), original);
  }

  const ZninfoResult forced = Zninfo(home, {"set", "gpu.fps", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.output;
  EXPECT_EQ(ReadFileBytes(file), original + "gpu.fps" + kLineEnd);
  EXPECT_TRUE(readOnly.Is());
  for (const char* key : {"gpu.fps", "gpu.info"}) {
    const ZninfoResult unset = Zninfo(home, {"unset", key, "--force"});
    EXPECT_EQ(unset.exitCode, 0) << unset.output;
  }
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadFileBytes(file), "");
  EXPECT_TRUE(readOnly.Is());
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".lock"));

  // fix takes the same rule.
  const std::string marked = "\xEF\xBB\xBF" + original;
  readOnly.Make(false);
  home.WriteSettings(marked);
  readOnly.Make(true);
  const ZninfoResult refusedFix = Zninfo(home, {"fix"});
  EXPECT_EQ(refusedFix.exitCode, 2) << refusedFix.output;
  EXPECT_EQ(ReadFileBytes(file), marked);
  const ZninfoResult forcedFix = Zninfo(home, {"fix", "--force"});
  EXPECT_EQ(forcedFix.exitCode, 0) << forcedFix.output;
  EXPECT_EQ(ReadFileBytes(file), original);
  EXPECT_TRUE(readOnly.Is());
}

// The library reads a file of up to 65,536 bytes: an edit that comes to
// exactly that is written, one that would pass it is refused, whether it
// adds a line or changes a value.
TEST(SupportSet, AnEditMayFillTheFileToTheLimitButNotPast) {
  TestHome home;
  const std::string head = "gpu.version = 1" + kLineEnd;
  const std::string added = "gpu.fps" + kLineEnd;
  const std::string padding =
      std::string(65536 - head.size() - added.size() - kLineEnd.size(), '#') + kLineEnd;
  home.WriteSettings(head + padding);

  const ZninfoResult full = Zninfo(home, {"set", "gpu.fps"});
  EXPECT_EQ(full.exitCode, 0) << full.output;
  ASSERT_EQ(ReadFileBytes(SettingsFile(home)), head + padding + added);

  const ZninfoResult longer = Zninfo(home, {"--json", "set", "gpu.version", "2 please"});
  EXPECT_EQ(longer.exitCode, 2) << longer.output;
  EXPECT_NE(OnlyJsonOf(longer).value("error", "").find("would be 65543 bytes long"),
            std::string::npos)
      << longer.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), head + padding + added);
}

TEST(Usage, EveryCommandLineErrorIsOneJsonObjectUnderJson) {
  TestHome home;
  for (const std::vector<std::string>& command : {std::vector<std::string>{"--json", "bogus"},
                                                  {"--json", "set"},
                                                  {"log", "show", "--tail", "x", "--json"},
                                                  {"--json", "gpu", "a"}}) {
    const ZninfoResult json = Zninfo(home, command);
    EXPECT_EQ(json.exitCode, 2) << command[1];
    const Json report = OnlyJsonOf(json);
    ASSERT_TRUE(report.is_object()) << command[1] << ": not one JSON object: " << json.output;
    EXPECT_FALSE(report.value("error", "").empty()) << json.output;
    // The members that every report has.
    EXPECT_TRUE(report.contains("library")) << json.output;
    EXPECT_TRUE(report.contains("notices") && report["notices"].is_array()) << json.output;
    if (command[0] != "log")  // refused before the library is loaded
      EXPECT_EQ(report.value("library", Json("missing")), Json()) << json.output;

    // Without --json the words go to standard error, as before.
    std::vector<std::string> plain;
    for (const std::string& argument : command)
      if (argument != "--json") plain.push_back(argument);
    const ZninfoResult text = Zninfo(home, plain);
    EXPECT_EQ(text.exitCode, 2) << command[1];
    EXPECT_EQ(text.output, "") << command[1];
  }
  // After "--" it is an argument, not the option.
  const ZninfoResult quoted = Zninfo(home, {"bogus", "--", "--json"});
  EXPECT_EQ(quoted.exitCode, 2);
  EXPECT_EQ(quoted.output, "");
}

TEST(Usage, HelpAndVersionAreOneJsonObjectUnderJson) {
  TestHome home;
  home.WriteSettings("gpu.version = 2\n");
  const struct {
    std::vector<std::string> args;
    const char* member;
    const char* part;
  } cases[] = {
      {{"--json", "--help"}, "help", "fix"},
      {{"--help", "--json"}, "help", "unset"},
      {{"fix", "--help", "--json"}, "help", "byte-order mark"},
      {{"--json", "--version"}, "version", "1."},
      {{"--version", "--json"}, "version", "1."},
  };
  for (const auto& c : cases) {
    const ZninfoResult run = Zninfo(home, c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args[0] << " " << c.args[1];
    const Json report = OnlyJsonOf(run);
    ASSERT_TRUE(report.is_object()) << "not one JSON object: " << run.output;
    EXPECT_NE(report.value(c.member, "").find(c.part), std::string::npos) << run.output;
    EXPECT_TRUE(report.contains("library") && report["library"].is_null()) << run.output;
    EXPECT_EQ(report.value("notices", Json()), Json::array())
        << "the library was loaded: " << run.output;
  }
}

// Holds a file open as the library holds its log: for writing, others may
// only read (an exclusive flock on Linux).
class HeldAsTheLibraryHoldsIt {
 public:
  explicit HeldAsTheLibraryHoldsIt(const std::filesystem::path& path) {
#ifdef _WIN32
    handle_ = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
  }
  ~HeldAsTheLibraryHoldsIt() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  HeldAsTheLibraryHoldsIt(const HeldAsTheLibraryHoldsIt&) = delete;
  HeldAsTheLibraryHoldsIt& operator=(const HeldAsTheLibraryHoldsIt&) = delete;
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

#ifdef _WIN32
// Windows refuses to replace a file that a process holds without delete
// sharing, as the library holds debug.txt while it reads it at load: an edit
// waits a while for the holder to let go, then fails.
TEST(SupportSet, AFileHeldOpenStaysAsItWasAndZninfoSaysWhy) {
  TestHome home;
  home.WriteSettings("gpu.info\r\n");
  HeldAsTheLibraryHoldsIt held(SettingsFile(home));
  ASSERT_TRUE(held.held());
  const ZninfoResult run = Zninfo(home, {"--json", "set", "gpu.trace_all"});
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(JsonOf(run)["status"], "failed");
  EXPECT_NE(run.output.find("cannot move"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("is unchanged"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFileBytes(SettingsFile(home)), "gpu.info\r\n");
  EXPECT_FALSE(std::filesystem::exists(home.makerFolder() / "debug.txt.lock"));
}
#endif

// Opens the settings file again and again on a thread of its own, as the
// library opens it at load (on Windows sharing it only for reading), and
// reads it whole, until stopped: an open that finds no file, or not a whole
// one, is a miss, a library that would have loaded without its settings. On
// Linux it also looks at the lock file beside it: the new content must never
// be there for others to read.
class SettingsReader {
 public:
  SettingsReader(std::filesystem::path file, std::vector<std::string> wholeFiles)
      : file_(std::move(file)), wholeFiles_(std::move(wholeFiles)), thread_([this] { Run(); }) {}
  ~SettingsReader() { Stop(); }
  SettingsReader(const SettingsReader&) = delete;
  SettingsReader& operator=(const SettingsReader&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int opens() const { return opens_; }
  int misses() const { return misses_; }
  // Windows: the file was there, but open with a right that a library's open
  // does not share (a rename's DELETE, between the rename and its close).
  int held() const { return held_; }
  int lockReadableByOthers() const { return lockReadableByOthers_; }

 private:
  enum class Found { kWhole, kHeld, kMiss };

  void Run() {
    const std::string lock = file_.string() + ".lock";
    while (!stop_) {
      ++opens_;
      std::string bytes;
      const Found found = ReadAsTheLibrary(&bytes);
      if (found == Found::kHeld)
        ++held_;
      else if (found == Found::kMiss ||
               std::find(wholeFiles_.begin(), wholeFiles_.end(), bytes) == wholeFiles_.end())
        ++misses_;
#ifndef _WIN32
      struct stat info;
      if (stat(lock.c_str(), &info) == 0 && (info.st_mode & 077) != 0) ++lockReadableByOthers_;
#endif
    }
  }

  Found ReadAsTheLibrary(std::string* bytes) const {
    char block[4096];
#ifdef _WIN32
    const HANDLE file = CreateFileW(file_.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return GetLastError() == ERROR_SHARING_VIOLATION ? Found::kHeld : Found::kMiss;
    DWORD got = 0;
    while (ReadFile(file, block, sizeof(block), &got, nullptr) && got > 0)
      bytes->append(block, got);
    CloseHandle(file);
#else
    const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Found::kMiss;
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof(block))) > 0)
      bytes->append(block, static_cast<size_t>(got));
    close(fd);
#endif
    return Found::kWhole;
  }

  const std::filesystem::path file_;
  const std::vector<std::string> wholeFiles_;
  std::atomic<bool> stop_{false};
  std::atomic<int> opens_{0}, misses_{0}, held_{0}, lockReadableByOthers_{0};
  std::thread thread_;
};

// Each edit replaces the file by one rename: a reader that opens it at any
// moment finds the old file or the new one. (Under Wine, ReplaceFileW left
// the name empty for a moment in most edits.) On Windows the reader's open
// handle refuses a move that meets it, and the edit makes it again: every
// edit works.
TEST(SupportSet, AReaderAlwaysFindsTheOldFileOrTheNewOne) {
  TestHome home;
  const std::string before = std::string("gpu.info") + kLineEnd;
  const std::string after = before + "gpu.fps" + kLineEnd;
  home.WriteSettings(before);
#ifndef _WIN32
  ASSERT_EQ(chmod(SettingsFile(home).c_str(), 0600), 0);
#endif
  int sets = 0, unsets = 0;
  std::string refusal;
  const auto worked = [&](const std::vector<std::string>& arguments) {
    const ZninfoResult edit = Zninfo(home, arguments);
    if (edit.exitCode != 0) refusal = edit.output;
    return edit.exitCode == 0;
  };
  SettingsReader reader(SettingsFile(home), {before, after});
  for (int round = 0; round < 15; ++round) {
    sets += worked({"set", "gpu.fps"});
    unsets += worked({"unset", "gpu.fps"});
  }
  reader.Stop();
  EXPECT_EQ(reader.misses(), 0) << "of " << reader.opens() << " opens (" << reader.held()
                                << " found it held); " << sets << " sets and " << unsets
                                << " unsets of 15 each worked";
  EXPECT_EQ(reader.lockReadableByOthers(), 0) << "of " << reader.opens() << " looks";
  EXPECT_EQ(sets, 15) << refusal;
  EXPECT_EQ(unsets, 15) << refusal;
  EXPECT_GT(reader.opens(), 100);
  const std::string last = ReadFileBytes(SettingsFile(home));
  EXPECT_TRUE(last == before || last == after) << last;
}

TEST(SupportLog, ListsEveryLogFileAndTheOneAProcessHolds) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  WriteFileBytes(home.logFolder() / "gpu-.txt", "unknown  one\r\n");
  WriteFileBytes(home.logFolder() / "gpu-big.txt", std::string(1048577, 'x'));
  WriteFileBytes(home.logFolder() / "gpu-7.txt", "a  1\r\nb  2\r\nc  3\r\n");
  WriteFileBytes(home.logFolder() / "notes.txt", "not a log");
  HeldAsTheLibraryHoldsIt held(home.logFolder() / "gpu-7.txt");
  ASSERT_TRUE(held.held());

  const ZninfoResult list = Zninfo(home, {"--json", "log"}, {{"zn_index", "7"}});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  const Json files = JsonOf(list)["files"];
  ASSERT_EQ(files.size(), 3u) << list.output;
  EXPECT_EQ(files[0]["name"], "gpu-.txt");
  EXPECT_EQ(files[0]["access"], SystemListsFileUsers() ? "free" : "unknown");
  EXPECT_EQ(files[1]["name"], "gpu-7.txt");
  EXPECT_EQ(files[1]["access"], SystemListsFileUsers() ? "held" : "unknown");
  EXPECT_EQ(files[1]["current"], true);
  EXPECT_EQ(files[2]["emptiedAtNextStart"], true);
  EXPECT_EQ(files[2]["size"], 1048577);

  // A held file is still read: zninfo shares it as the library allows.
  const ZninfoResult tail = Zninfo(home, {"log", "show", "--tail", "2"}, {{"zn_index", "7"}});
  EXPECT_EQ(tail.exitCode, 0) << tail.output;
  EXPECT_NE(tail.output.find("b  2\nc  3\n"), std::string::npos) << tail.output;
  const ZninfoResult other = Zninfo(home, {"log", "show", ""});
  EXPECT_NE(other.output.find("unknown  one\n"), std::string::npos) << other.output;
  const ZninfoResult refused = Zninfo(home, {"--json", "log", "show", "../x"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.output.find("refuses the instance index"), std::string::npos) << refused.output;
}

#ifdef _WIN32
// Whether this system opens a read-only file for writing anyway: Wine keeps
// the attribute as the Unix mode, which root writes through.
bool OpensReadOnlyForWriting(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}
#endif

struct ListedCase {
  const char* index;  // of gpu-<index>.txt
  size_t size;        // of x's
  // What else makes the file what the case is: false when this system
  // cannot (the case is left out). `undo` puts back what the test's
  // clean-up needs.
  std::function<bool(const std::filesystem::path&)> make;
  std::function<void(const std::filesystem::path&)> undo;
  const char* access;   // where the system lists which processes have a file open
  const char* problem;  // part of "accessProblem"; null: none
  bool emptied;
  bool libraryLogs;  // a library that starts now logs to it
  // The system under the tests lets the library write it anyway (set by
  // `make`), so what the library does shows nothing.
  bool libraryMayLog = false;
};

// What "zninfo log" says of each file is what a library that starts with its
// index then meets: a file of exactly 1 MiB is kept and one byte more is
// emptied; a file that the library cannot open says why; a lock of another
// kind than the library's keeps no library out.
TEST(SupportLog, SaysOfEachFileWhatTheNextStartMeets) {
  std::vector<int> locks;
  const auto none = [](const std::filesystem::path&) { return true; };
  const auto nothing = [](const std::filesystem::path&) {};
  std::vector<ListedCase> cases = {
      {"limit", 1048576, none, nothing, "free", nullptr, false, true},
      {"above", 1048577, none, nothing, "free", nullptr, true, true},
  };
#ifdef _WIN32
  cases.push_back({"readonly", 100,
                   [](const std::filesystem::path& path) {
                     return SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_READONLY) !=
                            FALSE;
                   },
                   [](const std::filesystem::path& path) {
                     SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
                   },
                   "cannot-open", "read-only", false, false});
#else
  // Root opens any file but an immutable one.
  cases.push_back({"immutable", 100,
                   [](const std::filesystem::path& path) {
                     return system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
                   },
                   [](const std::filesystem::path& path) {
                     system(("chattr -i '" + path.string() + "'").c_str());
                   },
                   "cannot-open", "Operation not permitted", false, false});
  // A POSIX record lock of this process's, which zninfo must not take for
  // the library's own lock.
  cases.push_back({"recordlock", 100,
                   [&locks](const std::filesystem::path& path) {
                     const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
                     struct flock lock = {};
                     lock.l_type = F_WRLCK;
                     lock.l_whence = SEEK_SET;
                     if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) return false;
                     locks.push_back(fd);
                     return true;
                   },
                   nothing, "free", nullptr, false, true});
#endif
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  std::vector<ListedCase> made;
  for (const ListedCase& c : cases) {
    const std::filesystem::path path = home.logFolder() / ("gpu-" + std::string(c.index) + ".txt");
    WriteFileBytes(path, std::string(c.size, 'x'));
    if (c.make(path)) {
      made.push_back(c);
#ifdef _WIN32
      made.back().libraryMayLog = !c.libraryLogs && OpensReadOnlyForWriting(path);
#endif
    } else {
      std::cout << "gpu-" << c.index << ".txt is left out: this system cannot make it so\n";
      std::filesystem::remove(path);
    }
  }
  const ZninfoResult list = Zninfo(home, {"--json", "log"});
  const ZninfoResult text = Zninfo(home, {"log"});
  std::vector<std::string> after;  // each file once a library has started with its index
  for (const ListedCase& c : made) {
    const std::filesystem::path path = home.logFolder() / ("gpu-" + std::string(c.index) + ".txt");
    home.RunProbe({"log-write", "-", "0", "1", "start", "line"}, {{"zn_index", c.index}});
    c.undo(path);
    after.push_back(ReadFileBytes(path));
  }
  for (const int fd : locks) close(fd);

  ASSERT_EQ(list.exitCode, 0) << list.output;
  const Json files = JsonOf(list)["files"];
  ASSERT_EQ(files.size(), made.size()) << list.output;
  for (size_t i = 0; i < made.size(); ++i) {
    const ListedCase& c = made[i];
    const Json* file = nullptr;
    for (const Json& f : files)
      if (f["index"] == c.index) file = &f;
    ASSERT_NE(file, nullptr) << c.index << " is not listed: " << list.output;
    EXPECT_EQ((*file)["size"], c.size) << c.index;
    EXPECT_EQ((*file)["emptiedAtNextStart"], c.emptied) << c.index;
    const bool listsUsers = SystemListsFileUsers() || std::string(c.access) != "free";
    EXPECT_EQ((*file)["access"], std::string(listsUsers ? c.access : "unknown"))
        << c.index << ": " << *file;
    if (c.problem != nullptr)
      EXPECT_NE((*file).value("accessProblem", Json("")).dump().find(c.problem), std::string::npos)
          << c.index << ": " << *file;
    // What zninfo said is what happened: the file was emptied for the line,
    // or kept with the line after it, or left as it was.
    const std::string line = "start  line\r\n";
    const std::string expected = !c.libraryLogs ? std::string(c.size, 'x')
                                 : c.emptied    ? line
                                                : std::string(c.size, 'x') + line;
    if (!c.libraryMayLog)
      EXPECT_TRUE(after[i] == expected) << c.index << ": " << after[i].size() << " bytes";
    const size_t row = text.output.find("gpu-" + std::string(c.index) + ".txt");
    ASSERT_NE(row, std::string::npos) << text.output;
    const std::string shown = text.output.substr(row, text.output.find('\n', row) - row);
    EXPECT_EQ(shown.find("emptied at the next start") != std::string::npos, c.emptied) << shown;
    if (std::string(c.access) == "cannot-open")
      EXPECT_NE(shown.find(std::string("cannot be opened: ")), std::string::npos) << shown;
  }
}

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

  const ZninfoResult text = Zninfo(home, {"report"}, environment);
  ASSERT_EQ(text.exitCode, 0) << text.output;
  size_t at = 0;
  for (const char* part :
       {"znutils support report", "  ! Settings file read, 1 warning",
        "== Problems found ==", "  WARNING  Settings file, line 1: unknown key",
        "== Status ==", "== Settings check ==", "did you mean \"gpu.trace_all\"?",
        "== GPU ==", "== Adapters ==", "== Displays ==", "== System ==", "  processor",
        "== Library file ==", "  version", "== Log files ==", "== End of the log ==",
        "  unknown  earlier line", "== Library notices ==", "  force gpu verison=2!"}) {
    const size_t found = text.output.find(part, at);
    ASSERT_NE(found, std::string::npos) << "no \"" << part << "\" in order in:\n" << text.output;
    at = found;
  }
}

// "zninfo log show > saved.txt" saves the file: its bytes, CR LF and all,
// without the library's notices; --tail takes only a count of at least 1.
TEST(SupportLog, ShowGivesTheFilesBytesAndRefusesABadTail) {
  TestHome home;
  home.WriteSettings("gpu.info\ngpu.version = 2\n");
  std::filesystem::create_directories(home.logFolder());
  const std::string log = "a  1\r\nb  2\nc  3\r\r\nno end";
  WriteFileBytes(home.logFolder() / "gpu-.txt", log);
  EXPECT_EQ(home.RunProgram("zninfo", {"log", "show"}, kNoIndex).output, log);
  EXPECT_EQ(home.RunProgram("zninfo", {"log", "show", "--tail", "2"}, kNoIndex).output,
            "c  3\r\r\nno end");

  const Json whole = JsonOf(Zninfo(home, {"--json", "log", "show"}));
  EXPECT_EQ(whole["linesAsked"], Json()) << whole.dump();
  EXPECT_EQ(whole["lines"].size(), 4u) << whole.dump();
  EXPECT_EQ(JsonOf(Zninfo(home, {"--json", "log", "show", "--tail", "3"}))["linesAsked"], 3);

  for (const char* tail : {"0", "-1", "18446744073709551616", "x"}) {
    const ZninfoResult text = Zninfo(home, {"log", "show", "--tail=" + std::string(tail)});
    EXPECT_EQ(text.exitCode, 2) << tail << ": " << text.output;
    EXPECT_EQ(text.output.find("a  1"), std::string::npos) << text.output;
    const ZninfoResult json =
        Zninfo(home, {"--json", "log", "show", "--tail=" + std::string(tail)});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_NE(JsonOf(json).value("error", "").find("--tail takes a count of lines"),
              std::string::npos)
        << json.output;
  }
}

// The tail of a log larger than zninfo would read whole comes from its end.
// The file is sparse: 300 MB that cost no disk. Read in this process, so
// that code which reads the file whole costs memory here, not the output
// of a zninfo that prints it all.
TEST(SupportLog, ShowTakesTheTailOfALargeLogFromItsEnd) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::filesystem::path path = home.logFolder() / "gpu-.txt";
  WriteFileBytes(path, "first  line\r\n");
  std::filesystem::resize_file(path, 300000000);
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << "\r\nrender  last but one\r\nrender  last\r\n";
  }
  const zninfo::LogTail tail = zninfo::ReadLogTail(path.string(), 2);
  ASSERT_TRUE(tail.read) << tail.why;
  EXPECT_EQ(tail.bytes, "render  last but one\r\nrender  last\r\n");
  EXPECT_EQ(tail.end, std::filesystem::file_size(path));
}

// A log that each line of the application made, `size` bytes long.
std::string ApplicationLog(size_t size, const std::string& tag) {
  std::string log;
  for (size_t line = 0; log.size() < size; ++line)
    log += tag + "  frame " + std::to_string(line) + " drawn\r\n";
  log.resize(size);
  return log;
}

// A large log whose end is zeros without a line end, as a crash can leave
// it: the tail (of "log show" and of the report) is the last bytes of that
// line, marked as cut, and nothing before it is read. The file is sparse.
TEST(SupportLog, TheTailCutsALineLongerThanTheLibraryWrites) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::filesystem::path path = home.logFolder() / "gpu-.txt";
  WriteFileBytes(path, "first  line\r\nsecond  line\r\n");
  std::filesystem::resize_file(path, 300000000);
  const std::string cut = std::string(static_cast<size_t>(zninfo::kMaxLineBytes), '\0');

  const ProbeResult text = home.RunProgram("zninfo", {"log", "show", "--tail", "5"}, kNoIndex);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.output == zninfo::kCutLineMark + cut) << text.output.size() << " bytes";
  const Json json = JsonOf(Zninfo(home, {"--json", "log", "show", "--tail", "5"}));
  EXPECT_EQ(json["firstLineCut"], true) << json.dump().substr(0, 300);
  ASSERT_EQ(json["lines"].size(), 1u);
  EXPECT_TRUE(json["lines"][0] == zninfo::kCutLineMark + cut);
  const Json report =
      JsonOf(Zninfo(home, {"--json", "report"}, {{"zn_index", ""}, {"DISPLAY", ""}}));
  EXPECT_EQ(report["logTail"]["firstLineCut"], true) << report.dump().substr(0, 300);
  EXPECT_EQ(report["logTail"]["lines"].size(), 1u);
}

// "log show" without --tail copies the file's bytes whatever its size,
// never holding it whole; as lines (--json) a file above what zninfo takes
// whole is refused, with what to do instead.
TEST(SupportLog, ShowCopiesAFileOfAnySizeAndJsonSaysWhereItStops) {
  TestHome home;
  home.WriteSettings("gpu.info\n");
  std::filesystem::create_directories(home.logFolder());
  const std::string log = ApplicationLog(zninfo::kMaxWholeLogBytes + 100000, "render") + "end\n";
  WriteFileBytes(home.logFolder() / "gpu-.txt", log);
  const ProbeResult text = home.RunProgram("zninfo", {"log", "show"}, kNoIndex);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.output == log) << text.output.size() << " of " << log.size() << " bytes";
  const ZninfoResult json = Zninfo(home, {"--json", "log", "show"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_NE(JsonOf(json).value("error", "").find("--tail N gives its last lines"),
            std::string::npos)
      << json.output.substr(0, 500);
}

#ifdef _WIN32
// zninfo run with this process's own environment, which holds what no
// UTF-8 spells; its standard output.
std::string ZninfoInheritingTheEnvironment(const std::string& args) {
  // Its output goes to a file rather than a pipe: a program that zninfo's
  // system queries start under Wine (its desktop) may inherit the handle
  // and keep a pipe open long after zninfo has ended.
  wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"zni", 0, name) == 0)
    return "no output file";
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  const HANDLE out = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (out == INVALID_HANDLE_VALUE) return "no output file";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring commandLine =
      L"\"" + TestProgramPath("zninfo").wstring() + L"\" " + std::wstring(args.begin(), args.end());
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(out);
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  std::ifstream file(std::filesystem::path(name), std::ios::binary);
  std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  file.close();
  DeleteFileW(name);
  return started ? output : "not started";
}

// A lone surrogate in zn_index is no index the library can use: it logs to
// gpu-.txt, and zninfo says why rather than "not set".
TEST(SupportIndex, ALoneSurrogateIsSetButRefused) {
  TestHome home;
  home.WriteSettings("gpu.info\r\n");
  ASSERT_TRUE(SetEnvironmentVariableW(L"zn_index", L"a\xD800z"));
  const std::string json = ZninfoInheritingTheEnvironment("--json");
  const std::string text = ZninfoInheritingTheEnvironment("");
  SetEnvironmentVariableW(L"zn_index", nullptr);
  const Json status = Json::parse(json, nullptr, false);
  ASSERT_TRUE(status.is_object()) << json;
  EXPECT_EQ(status["log"]["index"]["set"], true);
  EXPECT_EQ(status["log"]["index"]["refusal"], "not valid UTF-16");
  EXPECT_NE(status["log"]["file"]["path"].get<std::string>().find("gpu-.txt"), std::string::npos);
  EXPECT_NE(text.find("set, refused: not valid UTF-16"), std::string::npos) << text;
}

// A log file whose name no UTF-8 spells is listed, not a crash.
TEST(SupportLog, AFileNameThatIsNotUtf16IsListedAndReported) {
  TestHome home;
  home.WriteSettings("gpu.info\r\n");
  std::filesystem::create_directories(home.logFolder());
  const std::wstring name = (home.logFolder() / "gpu-").wstring() + L"\xDC00.txt";
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  // Wine takes no such name (and shows a Unix name that is not UTF-8 with
  // U+FFFD in place of its bytes), so only Windows itself runs this.
  if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the file system takes no such name";
  CloseHandle(file);
  WriteFileBytes(home.logFolder() / "gpu-.txt", "unknown  line\r\n");
  const ZninfoResult list = Zninfo(home, {"--json", "log"});
  EXPECT_EQ(list.exitCode, 0) << list.output;
  const Json files = JsonOf(list)["files"];
  ASSERT_EQ(files.size(), 2u) << list.output;
  bool listed = false;
  for (const Json& f : files) listed = listed || f.value("nameNotUtf16", false);
  EXPECT_TRUE(listed) << list.output;
  const ZninfoResult report = Zninfo(home, {"report"}, {{"zn_index", ""}, {"DISPLAY", ""}});
  EXPECT_EQ(report.exitCode, 0) << report.output;
  EXPECT_NE(report.output.find("unknown  line"), std::string::npos) << report.output;
  DeleteFileW(name.c_str());
}
#endif

// Tracing on, a log above the limit (which a process that opens it empties)
// and one below it (which a process adds to): every command, with either
// file as the current one, leaves both byte for byte as they were. What the
// library logs inside zninfo goes to zninfo's own file.
TEST(SupportLog, NoCommandChangesTheApplicationsLogs) {
  TestHome home;
  home.WriteSettings("gpu.trace_all\n");
  std::filesystem::create_directories(home.logFolder());
  const std::string largeLog = ApplicationLog(1900000, "render");
  const std::string smallLog = ApplicationLog(500000, "unknown");
  WriteFileBytes(home.logFolder() / "gpu-.txt", largeLog);
  WriteFileBytes(home.logFolder() / "gpu-7.txt", smallLog);
  const std::string page = (home.makerFolder() / "page.html").string();
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"--json"},
      {"check"},
      {"gpu", "Intel", "r", "4.5"},
      {"--json", "gpu", "NVIDIA Corporation", "r", "4.6.0 NVIDIA"},
      {"gpu"},
      {"log"},
      {"--json", "log"},
      {"log", "show"},
      {"log", "show", "7", "--tail", "3"},
      {"--json", "log", "show", ""},
      {"report"},
      {"--json", "report"},
      {"report", "--html", page},
      {"set", "gpu.fps"},
      {"unset", "gpu.fps"},
      {"init"},
  };
  for (const char* index : {"", "7"}) {
    for (const std::vector<std::string>& args : commands) {
      std::string command = std::string("zn_index=") + index + " zninfo";
      for (const std::string& arg : args) command += " " + arg;
      Zninfo(home, args, {{"zn_index", index}, {"DISPLAY", ""}});
      ASSERT_TRUE(ReadFileBytes(home.logFolder() / "gpu-.txt") == largeLog)
          << command << " changed the log above the limit";
      ASSERT_TRUE(ReadFileBytes(home.logFolder() / "gpu-7.txt") == smallLog)
          << command << " changed the log below the limit";
    }
  }
  EXPECT_NE(ReadFileBytes(home.logFolder() / "gpu-zninfo.txt")
                .find("unknown  window raw opengl version 4.5\r\n"),
            std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home.logFolder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"gpu-.txt", "gpu-7.txt", "gpu-zninfo.txt"}));
}

}  // namespace
}  // namespace zn::test
