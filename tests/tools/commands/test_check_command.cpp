// test_check_command.cpp - "zninfo check" run in a process of its own: a
// settings file explained line by line, as text and as JSON, and each state
// of the settings file as both the status and check tell it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "tools/commands/zninfo_run.h"
#include "zninfo/output/json_text.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zn::test {
namespace {

using nlohmann::json;
using raw_output::Zninfo;
using raw_output::ZninfoRun;

// Prepares a settings file in a fresh TestHome, runs zninfo on it and compares exit status, text
// and JSON fields, which are looked up by path. The first tests each look at one behaviour of
// check. The rest is a table: each StateCase puts the file in one state, and a single
// parameterized test runs the status and check on it and demands the same answer from both. The
// exit statuses expected throughout are 0 for no warnings, 1 for warnings and 2 for a file that is
// missing when named or cannot be read.
TEST(Check, CatchesATypoInTheLibrarysSettingsFile) {
  TestHome home;
  home.WriteSettings("gpu.trace_al\r\ngpu.info\r\n");
  const ZninfoRun text = Zninfo(home, {"check"});
  EXPECT_EQ(text.exitCode, 1) << text.output;
  EXPECT_TRUE(
      Contains(text.output, "unknown key \"gpu.trace_al\": did you mean \"gpu.trace_all\"?"))
      << text.output;

  const ZninfoRun run = Zninfo(home, {"--json", "check"});
  EXPECT_EQ(run.exitCode, 1);
  // A report is discarded when the output did not parse as JSON. The lookups below need a parsed
  // one, so this ends the test instead of going on.
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  EXPECT_TRUE(EndsWith(run["/file"].get<std::string>(), "debug.txt"));
  EXPECT_EQ(run["/warningCount"], 1);
  EXPECT_EQ(run["/lines/0/warnings/0/code"], "unknown-key");
  // The typo on the first line does not spoil the second: index 1 in the array still sets its
  // level, and the outcome below is that level.
  EXPECT_EQ(run["/lines/1/effect"], "sets trace level 1 (TRACE_INFO)");
  EXPECT_EQ(run["/outcome/traceLevel"], 1);
}

TEST(Check, AFileNamedThatDoesNotExistExitsWithTwo) {
  TestHome home;
  home.WriteSettings("gpu.trace_all\n");
  WriteFileBytes(home.makerFolder() / "other.txt", "gpu.trace_all=0\n");
  // The two files differ in their answer: the bare key in debug.txt is no cause for a warning, the
  // =0 in other.txt is. Exit status 1 thus shows that the named file was checked.
  EXPECT_EQ(Zninfo(home, {"check", (home.makerFolder() / "other.txt").string()}).exitCode, 1);
  const ZninfoRun missing =
      Zninfo(home, {"--json", "check", (home.makerFolder() / "missing.txt").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing["/error"], "no such file");
}

// Bytes that are not UTF-8 are escaped into valid JSON and can be had back.
TEST(Check, WritesValidJsonForBytesThatAreNotUtf8) {
  TestHome home;
  home.WriteSettings("\xEF\xBB\xBFgpu.info\ngpu.\xFF\xC0\xAF\n");
  const ZninfoRun run = Zninfo(home, {"--json", "check"});
  ASSERT_FALSE(run.report.is_discarded()) << run.output;
  EXPECT_EQ(run["/lines/0/warnings/0/code"], "byte-order-mark");
  // Each bad byte becomes the character U+F700 plus its value: FF turns into U+F7FF, which is EF
  // 9F BF in UTF-8, C0 into U+F7C0 and AF into U+F7AF. RecoverBytes below takes them back.
  EXPECT_EQ(run["/lines/1/key"], "gpu.\xEF\x9F\xBF\xEF\x9F\x80\xEF\x9E\xAF");
  EXPECT_EQ(zninfo::RecoverBytes(run["/lines/1/key"].get<std::string>()), "gpu.\xFF\xC0\xAF");
}

// --- The settings file's states: status and check agree ------------------

struct StateCase {
  // Also the last part of the test's name in GoogleTest, so it must be unique and made of letters
  // and digits.
  const char* name;
  std::function<void(const TestHome&)> make;
  const char* state;
  const char* reason;  // null when read or absent
  int exitCode;        // of both status and check
  const char* text;    // part of check's text
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside StateCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Right for ASCII only, as the high byte is always zero: "g" becomes 67 00, or 00 67 in big-endian
// order. The ten characters of "gpu.info\r\n" with a mark give 22 bytes.
std::string Utf16(const std::string& ascii, bool bigEndian, bool byteOrderMark) {
  std::string bytes = byteOrderMark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char c : ascii) {
    if (bigEndian) bytes += '\0';
    bytes += c;
    if (!bigEndian) bytes += '\0';
  }
  return bytes;
}

void Settings(const TestHome& home, const std::string& bytes) { home.WriteSettings(bytes); }

#if defined(_WIN32)
// Global because the handle must outlive Unreadable: the file has to stay held while the zninfo
// processes run.
HANDLE g_held = INVALID_HANDLE_VALUE;
// Held open without sharing, as an editor or a backup tool may hold it.
void Unreadable(const TestHome& home) {
  home.WriteSettings("gpu.info\n");
  g_held = CreateFileW((home.makerFolder() / "debug.txt").wstring().c_str(), GENERIC_READ, 0,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}
void ReleaseHeldFiles() {
  // Reset after closing, since this runs at the end of cases that hold nothing too and must not
  // close the same handle twice.
  if (g_held != INVALID_HANDLE_VALUE) CloseHandle(g_held), g_held = INVALID_HANDLE_VALUE;
}
// Ends at the colon, so the system's wording after it is not compared.
const char kUnreadableText[] = "cannot be read: ";
#else
void ReleaseHeldFiles() {}
// Root reads any file, but no one reads through a symbolic link to itself.
void Unreadable(const TestHome& home) {
  // Written and removed again so that the maker folder exists while the name debug.txt is free for
  // the link.
  home.WriteSettings("");
  std::filesystem::remove(home.makerFolder() / "debug.txt");
  // A relative target counts from the link's own folder, so the link names itself and an open
  // fails with ELOOP, whose text is expected below.
  std::filesystem::create_symlink("debug.txt", home.makerFolder() / "debug.txt");
}
const char kUnreadableText[] = "cannot be read: Too many levels of symbolic links";
#endif

class SettingsFileState : public testing::TestWithParam<StateCase> {};

TEST_P(SettingsFileState, HasItsOwnWordingFieldAndExitStatus) {
  const StateCase& c = GetParam();
  TestHome home;
  c.make(home);
  // All three runs see the file as make left it, since neither the status nor check changes it.
  const ZninfoRun status = Zninfo(home, {"--json"}, kNoIndex);
  const ZninfoRun check = Zninfo(home, {"--json", "check"}, kNoIndex);
  const ZninfoRun text = Zninfo(home, {"check"}, kNoIndex);
  ASSERT_FALSE(status.report.is_discarded()) << status.output;
  ASSERT_FALSE(check.report.is_discarded()) << check.output;
  EXPECT_EQ(status["/settingsFile/state"], c.state) << status.output;
  EXPECT_EQ(check["/state"], c.state);
  // A JSON string cannot be made from a null pointer, so a case without a reason expects JSON
  // null.
  const json reason = c.reason != nullptr ? json(c.reason) : json();
  EXPECT_EQ(status["/settingsFile/reason"], reason);
  EXPECT_EQ(check["/reason"], reason);
  EXPECT_EQ(status.exitCode, c.exitCode);
  EXPECT_EQ(check.exitCode, c.exitCode);
  EXPECT_EQ(text.exitCode, c.exitCode);
  EXPECT_TRUE(Contains(text.output, c.text)) << text.output;
  // The table gives no count; what matters is that both commands come to the same one.
  EXPECT_EQ(status["/settingsFile/warningCount"], check["/warningCount"]);
  // Must come before home is destroyed at the end of the test: Windows does not delete a file that
  // is held without sharing.
  ReleaseHeldFiles();
}

// The sizes in the texts follow from the files. "gpu.info\n" is 9 bytes, so the NUL stands at
// offset 9, and of the 18 bytes 9 are ignored; the length is passed because a plain literal would
// end at the NUL. For TooLarge, 9 + 65536 = 65545.
INSTANTIATE_TEST_SUITE_P(
    States, SettingsFileState,
    testing::Values(
        StateCase{"Absent", [](const TestHome&) {}, "absent", nullptr, 0, "every setting is off"},
        StateCase{"ReadCleanly", [](const TestHome& h) { Settings(h, "gpu.info\n"); }, "read",
                  nullptr, 0, "No warnings."},
        StateCase{"ReadWithWarnings",
                  [](const TestHome& h) { Settings(h, "gpu.trace_al\ngpu.fsp\n"); }, "read",
                  nullptr, 1, "2 warnings."},
        // Said of the whole file, above its lines.
        StateCase{"ReadToANulByte",
                  [](const TestHome& h) { Settings(h, std::string("gpu.info\n\0gpu.fps\n", 18)); },
                  "read", nullptr, 1,
                  "  warning: the file holds a NUL byte at offset 9; the library stops reading "
                  "there and ignores the 9 bytes from it on"},
        StateCase{"Folder",
                  [](const TestHome& h) {
                    // Makes the maker folder on the way, and debug.txt itself as a folder.
                    std::filesystem::create_directories(h.makerFolder() / "debug.txt");
                  },
                  "not-read", "folder", 2, "it is a folder"},
        StateCase{"Unreadable", Unreadable, "not-read", "unreadable", 2, kUnreadableText},
        StateCase{"TooLarge",
                  [](const TestHome& h) { Settings(h, "gpu.info\n" + std::string(65536, '#')); },
                  "not-read", "too-large", 2, "it is 65545 bytes long"},
        StateCase{"Utf16LittleEndianWithMark",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\r\n", false, true)); },
                  "not-read", "utf-16", 2,
                  "UTF-16 (little-endian, with a byte-order mark), which the library cannot "
                  "read; \"zninfo fix\" saves it as UTF-8"},
        StateCase{"Utf16LittleEndian",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\r\n", false, false)); },
                  "not-read", "utf-16", 2, "UTF-16 (little-endian, without a byte-order mark)"},
        StateCase{"Utf16BigEndianWithMark",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\n", true, true)); },
                  "not-read", "utf-16", 2, "UTF-16 (big-endian, with a byte-order mark)"},
        StateCase{"Utf16BigEndian",
                  [](const TestHome& h) { Settings(h, Utf16("gpu.info\n", true, false)); },
                  "not-read", "utf-16", 2, "\"zninfo fix\" saves it as UTF-8"}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zn::test
