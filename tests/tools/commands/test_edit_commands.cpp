// test_edit_commands.cpp - "zninfo init", "set", "unset" and "fix" run for
// real, in processes of their own against a prepared maker folder on the
// real file system: the edits and their refusals, and a replaced file that
// keeps what it was (owner, mode, access list, link) and is never missing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tools/commands/app_logs.h"
#include "tools/commands/zninfo_run.h"

namespace zn::test {
namespace {

using Json = nlohmann::json;
using lf_output::JsonOf;
using lf_output::OnlyJsonOf;
using lf_output::Zninfo;
using lf_output::ZninfoResult;

// The line end that zninfo gives a new line in a file without one.
#ifdef _WIN32
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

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

// The process's umask for its lifetime; zninfo's runs inherit it.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

mode_t ModeOf(const std::filesystem::path& file) {
  struct stat status;
  return stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The files zninfo makes (the settings file of init and of set, the page)
// take 0644 less the umask, as open() gives them.
TEST(SupportSet, NewFilesTakeTheUmask) {
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{077, 0600}, {027, 0640}}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    const ScopedUmask scoped(mask);
    {
      TestHome home;
      ASSERT_EQ(Zninfo(home, {"init"}).exitCode, 0);
      EXPECT_EQ(ModeOf(SettingsFile(home)), mode);
    }
    {
      TestHome home;
      ASSERT_EQ(Zninfo(home, {"set", "gpu.fps"}).exitCode, 0);
      EXPECT_EQ(ModeOf(SettingsFile(home)), mode);
      const std::filesystem::path page = home.appData() / "page.html";
      const ZninfoResult run = Zninfo(home, {"report", "--html", page.string()});
      ASSERT_TRUE(std::filesystem::exists(page)) << run.output;
      EXPECT_EQ(ModeOf(page), mode);
    }
  }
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
  // One sentence: the system's own full stop is not left before the "; ".
  EXPECT_EQ(run.output.find(".; "), std::string::npos) << run.output;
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

}  // namespace
}  // namespace zn::test
