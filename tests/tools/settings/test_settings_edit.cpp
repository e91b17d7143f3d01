// test_settings_edit.cpp - "zninfo set / unset" on the file's bytes:
// what the library reads afterwards, and every other byte left alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tools/settings/edit_helpers.h"
#include "zninfo/settings/known_keys.h"
#include "zninfo/settings/settings_check.h"
#include "zninfo/settings/settings_edit.h"
#include "zninfo/settings/settings_template.h"

namespace zn::zninfo {
namespace {

// A starting file for the tests that add a line to it, kept as exact bytes because line ends and a
// missing final one matter here.
struct FileCase {
  const char* name;
  std::string file;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// No file here may already set gpu.trace_all, gpu.disable_fence_sync, gpu.version or another trace
// key in a line the library reads, since the tests expect a new line to be appended with all
// earlier bytes kept. ByteOrderMark still qualifies: the mark is glued to gpu.trace_all, so the
// library does not see that key.
const FileCase kFiles[] = {
    {"Empty", ""},
    {"CrLf", "# support case 4711\r\ngpu.fps\r\n\r\n  gpu.console = 1\r\n"},
    {"Lf", "gpu.console\n# gpu.trace_all\n"},
    {"NoFinalLineEnd", "# one\r\ngpu.fps"},
    {"BlankLastLineWithoutEnd", "gpu.fps\n  \t"},
    {"ByteOrderMark", "\xEF\xBB\xBFgpu.trace_all\r\n"},
    {"MixedLineEnds", "gpu.fps\n# a\r\n= ignored\n"},
    {"CommentedTemplate", InitialSettingsText("\r\n")},
};

// Has no state of its own; it ties the two tests below to the files of the table, so each test
// runs once per file.
class EditFile : public testing::TestWithParam<FileCase> {};

// A round trip: set appends a line, unset takes it away, and the bytes must match the start. The
// hard files are those without a final line end. For "# one\r\ngpu.fps" the line end goes in
// before the new key, so unset has to remove that line end together with the key.
TEST_P(EditFile, UnsetOfWhatSetAddedGivesTheFileBackByteForByte) {
  const std::string& original = GetParam().file;
  // The first pair spells out its type, which gives the loop's list its element type; the second,
  // in bare braces, could not supply one. Both keys are switches, so their values are empty.
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"gpu.trace_all", ""}, {"gpu.disable_fence_sync", ""}}) {
    const Edit added = Set(original, key, value);
    ASSERT_EQ(added.status, EditStatus::kChanged) << added.message;
    // Compares just the leading part, as long as the original, to show that set wrote nothing
    // before the end of the old file.
    EXPECT_EQ(added.bytes.compare(0, original.size(), original), 0) << "earlier bytes changed";
    EXPECT_EQ(ReadAsLibrary(added.bytes).count(key), 1u) << added.bytes;
    const Edit removed = UnsetSetting(added.bytes, key, false);
    ASSERT_EQ(removed.status, EditStatus::kChanged) << removed.message;
    EXPECT_EQ(removed.bytes, original);
  }
}

// The "\n" passed here is the fallback for a file with no line end of its own. A file that has
// line ends must have its own style used for the new line.
TEST_P(EditFile, AddedLineTakesTheFileLineEnds) {
  const std::string& original = GetParam().file;
  const Edit added = SetSetting(original, "gpu.version", "2", false, "\n");
  ASSERT_EQ(added.status, EditStatus::kChanged) << added.message;
  const std::string tail = added.bytes.substr(original.size());
  // True when the first LF of the file belongs to its first CR LF, so the first line end decides.
  // In MixedLineEnds the first LF is at 7 and the first CR LF at 11, and 7 is not 12, so LF is
  // expected. The npos test has to come first: npos + 1 wraps to 0, which would match a file that
  // starts with LF.
  const bool crlf = original.find("\r\n") != std::string::npos &&
                    original.find('\n') == original.find("\r\n") + 1;
  const std::string end = crlf ? "\r\n" : "\n";
  // After a complete line the new one brings its own line end. After an unfinished line the line
  // end goes in front instead, and the file still ends without one.
  if (original.empty() || original.back() == '\n')
    EXPECT_EQ(tail, "gpu.version = 2" + end);
  else
    EXPECT_EQ(tail, end + "gpu.version = 2");
  EXPECT_EQ(ReadAsLibrary(added.bytes)["gpu.version"], "2");
}

INSTANTIATE_TEST_SUITE_P(Files, EditFile, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<FileCase>& test) {
                           // Becomes part of the test's name, so the names in kFiles must be
                           // unique and made of letters, digits and underscores.
                           return test.param.name;
                         });

// A file that already has a line for the key, and the exact bytes expected once its value is
// changed in place.
struct ChangeCase {
  const char* name;
  std::string before;
  std::string key;
  std::string value;
  std::string after;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangeValue : public testing::TestWithParam<ChangeCase> {};

// Checks the result twice: the bytes show that blanks, comments and line ends stayed, and the
// library's own parser shows that the new value is the one that takes effect.
TEST_P(ChangeValue, ReplacesOnlyTheValue) {
  const ChangeCase& c = GetParam();
  const Edit edit = Set(c.before, c.key, c.value);
  ASSERT_EQ(edit.status, EditStatus::kChanged) << edit.message;
  EXPECT_EQ(edit.bytes, c.after);
  EXPECT_EQ(ReadAsLibrary(edit.bytes)[c.key], c.value);
}

// In BlanksKept only the "1" is replaced; the two blanks before it and the blank and tab after it
// stay. A key without '=' gains " = 2", but one with '=' keeps its spacing. ValueTakenAway drops
// the '=' and the blank before it too. EveryLineOfTheKey changes both live lines, skips the
// comment, and replaces "3 please" as a whole. ValueWithEquals shows that the value runs from the
// first '=' to the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChangeValue,
    testing::Values(
        ChangeCase{"BlanksKept", "# a\r\n  gpu.version =  1 \t\r\ngpu.fps\r\n", "gpu.version", "2",
                   "# a\r\n  gpu.version =  2 \t\r\ngpu.fps\r\n"},
        ChangeCase{"KeyOnlyGetsAValue", "gpu.version\n", "gpu.version", "2", "gpu.version = 2\n"},
        ChangeCase{"EmptyValueFilled", "gpu.version=\n", "gpu.version", "1", "gpu.version=1\n"},
        ChangeCase{"EmptyValueAfterBlank", "gpu.version =\r\n", "gpu.version", "1",
                   "gpu.version = 1\r\n"},
        ChangeCase{"ValueTakenAway", "gpu.trace_all = 0\r\n", "gpu.trace_all", "",
                   "gpu.trace_all\r\n"},
        ChangeCase{"EveryLineOfTheKey", "gpu.version=1\n# gpu.version=1\ngpu.version = 3 please",
                   "gpu.version", "2", "gpu.version=2\n# gpu.version=1\ngpu.version = 2"},
        ChangeCase{"ValueWithEquals", "gpu.version = 1 = x\n", "gpu.version", "2",
                   "gpu.version = 2\n"}),
    [](const testing::TestParamInfo<ChangeCase>& test) { return test.param.name; });

TEST(SetSetting, SameValueIsNoChange) {
  // kUnchanged means that the file already says this. A key with '=' and nothing behind it counts
  // as having the empty value, so "gpu.fps=" already equals a plain gpu.fps and is not tidied up.
  EXPECT_EQ(Set("gpu.version = 2\r\n", "gpu.version", "2").status, EditStatus::kUnchanged);
  EXPECT_EQ(Set("  gpu.fps\n", "gpu.fps").status, EditStatus::kUnchanged);
  EXPECT_EQ(Set("gpu.fps=\n", "gpu.fps").status, EditStatus::kUnchanged);
  // Blanks around a value are trimmed, as the library trims them.
  EXPECT_EQ(Set("gpu.version = 1\n", "gpu.version", " 2 ").bytes, "gpu.version = 2\n");
  // The value is trimmed before it is compared, so "2 " equals the stored "2" and no edit results.
  EXPECT_EQ(Set("gpu.version = 2\n", "gpu.version", "2 ").status, EditStatus::kUnchanged);
}

TEST(UnsetSetting, RemovesEveryLineThatSetsTheKeyAndNothingElse) {
  const std::string before =
      "gpu.fps\r\n# gpu.fps\r\n  gpu.fps = on \r\nGPU.FPS\r\ngpu.fps_extra\r\ngpu.fps=\r\n";
  const Edit edit = UnsetSetting(before, "gpu.fps", false);
  ASSERT_EQ(edit.status, EditStatus::kChanged);
  EXPECT_EQ(edit.bytes, "# gpu.fps\r\nGPU.FPS\r\ngpu.fps_extra\r\n");
  // The numbers count lines in the file before the edit, not after earlier removals have shifted
  // them.
  EXPECT_EQ(edit.message, "removed lines 1, 3, 6");
  EXPECT_EQ(ReadAsLibrary(edit.bytes).count("gpu.fps"), 0u);
  // A known key that no line sets is no error: removing it a second time gives kUnchanged, not a
  // refusal.
  EXPECT_EQ(UnsetSetting(edit.bytes, "gpu.fps", false).status, EditStatus::kUnchanged);
}

// A request that must be turned down. Rows with force set to true show refusals that force does
// not lift: keys and values that cannot be written as one line, and files that are too large or
// hold NUL bytes.
struct RefusalCase {
  const char* name;
  std::string file;
  std::string key;
  std::string value;
  bool force;
  const char* reason;  // part of the message
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedEdit : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedEdit, LeavesTheFileAndSaysWhy) {
  const RefusalCase& c = GetParam();
  const Edit edit = SetSetting(c.file, c.key, c.value, c.force, "\n");
  EXPECT_EQ(edit.status, EditStatus::kRefused);
  // A refused edit carries no bytes, so a caller has to look at the status before writing the
  // result to a file.
  EXPECT_TRUE(edit.bytes.empty());
  EXPECT_NE(edit.message.find(c.reason), std::string::npos) << edit.message;
}

// The sizes sit just past the limit of 65536. ResultTooLarge starts at 65532 + 1 = 65533 bytes,
// and "gpu.fps" with its line end adds 8, giving 65541. ChangedValueTooLarge starts at exactly 16
// + 65519 + 1 = 65536, and "2 please" in place of "1" adds 7, giving 65543. In NulInFile
// "gpu.info" and its line end take offsets 0 to 8, so the NUL is at 9; the explicit length 18
// keeps the text after it.
INSTANTIATE_TEST_SUITE_P(
    Edits, RefusedEdit,
    testing::Values(
        RefusalCase{"Typo", "", "gpu.trace_al", "", false,
                    "unknown key \"gpu.trace_al\": did you mean \"gpu.trace_all\"?"},
        RefusalCase{"LetterCase", "", "GPU.CONSOLE", "", false, "did you mean \"gpu.console\"?"},
        RefusalCase{"ValueOfASwitch", "", "gpu.trace_all", "0", false,
                    "\"gpu.trace_all\" takes no value"},
        RefusalCase{"KeyWithEquals", "", "gpu.version=2", "", true, "holds '='"},
        RefusalCase{"CommentKey", "", "#gpu.fps", "", true, "is a comment"},
        RefusalCase{"BlankAroundKey", "", " gpu.fps", "", true, "trims blanks"},
        RefusalCase{"EmptyKey", "", "", "", true, "the key is empty"},
        RefusalCase{"LineEndInValue", "", "gpu.version", "2\n3", true, "line end"},
        RefusalCase{"KeyWithItsValue", "", "gpu.version=2", "", false,
                    "did you mean \"zninfo set gpu.version 2\"?"},
        // Which of the two values was meant is not known: neither is dropped.
        RefusalCase{"KeyWithItsValueAndAValue", "", "gpu.version=2", "1", false,
                    "did you mean \"zninfo set gpu.version 2\" or \"zninfo set gpu.version 1\"?"},
        RefusalCase{"KeyWithItsValueAndTheSameValue", "", "gpu.version=2", "2", false,
                    "did you mean \"zninfo set gpu.version 2\"?"},
        RefusalCase{"KeyWithEqualsAndAValue", "", "gpu.version =", "1", false,
                    "did you mean \"zninfo set gpu.version 1\"?"},
        // A forced version that the library would ignore switches it off.
        RefusalCase{"VersionTheLibraryIgnores", "gpu.version = 2\n", "gpu.version", "3", false,
                    "only 1 and 2 force a GPU version"},
        RefusalCase{"VersionWithoutValue", "gpu.version = 2\n", "gpu.version", "", false,
                    "\"gpu.version\" needs a value, 1 or 2"},
        RefusalCase{"VersionZero", "", "gpu.version", "0", false, "ignores the value \"0\""},
        RefusalCase{"ResultTooLarge", std::string(settings::kMaxSettingsFileSize - 4, '#') + "\n",
                    "gpu.fps", "", false, "would be 65541 bytes long"},
        RefusalCase{
            "ChangedValueTooLarge",
            "gpu.version = 1\n" + std::string(settings::kMaxSettingsFileSize - 17, '#') + "\n",
            "gpu.version", "2 please", false, "would be 65543 bytes long"},
        RefusalCase{"NulInFile", std::string("gpu.info\n\0gpu.fps\n", 18), "gpu.fps", "", true,
                    "NUL byte at offset 9"},
        RefusalCase{"Utf16WithoutByteOrderMark", std::string("g\0p\0u\0", 6), "gpu.fps", "", true,
                    "\"zninfo fix\" saves it as UTF-8"},
        RefusalCase{"TooLarge", std::string(settings::kMaxSettingsFileSize + 1, '#'), "gpu.fps", "",
                    true, "larger than 65536 bytes"}),
    [](const testing::TestParamInfo<RefusalCase>& test) { return test.param.name; });

TEST(SetSetting, ForceWritesAnUnknownKeyAndAValueOfASwitch) {
  // Force lifts the refusals that concern meaning: an unknown key, a value for a switch, a version
  // the library ignores, a version without a value. The same requests without force are refused in
  // the table above.
  EXPECT_EQ(Set("", "gpu.trace_al", "", true).bytes, "gpu.trace_al\n");
  EXPECT_EQ(Set("", "gpu.trace_all", "0", true).bytes, "gpu.trace_all = 0\n");
  EXPECT_EQ(Set("gpu.version = 2\n", "gpu.version", "3", true).bytes, "gpu.version = 3\n");
  EXPECT_EQ(Set("", "gpu.version", "", true).bytes, "gpu.version\n");
}

TEST(SetSetting, AcceptsEveryVersionValueThatTheLibraryReadsAsOneOrTwo) {
  // A value passes when its leading number is 1 or 2, so a sign in front or text behind does no
  // harm. The value is streamed into the failure message because the loop has no test name for it.
  for (const char* value : {"1", "2", "+2", "2 please", "1x"})
    EXPECT_EQ(Set("", "gpu.version", value).status, EditStatus::kChanged) << value;
}

// A file with at least one trace key before the set, the bytes expected afterwards, and the whole
// message, which is compared in full and not by a part of it.
struct TraceCase {
  const char* name;
  std::string before;
  std::string key;
  std::string after;
  const char* message;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class SetTraceKey : public testing::TestWithParam<TraceCase> {};

// The trace keys are one setting: a set of one that left another's line
// would leave a file that the check warns about.
TEST_P(SetTraceKey, RemovesTheLinesOfTheOtherTraceKeysAndSaysWhich) {
  const TraceCase& c = GetParam();
  // Trace keys take no value, so the empty default of Set is what is wanted here.
  const Edit edit = Set(c.before, c.key);
  // Holds even where the key itself is already present: removing another trace key's line is a
  // change too.
  ASSERT_EQ(edit.status, EditStatus::kChanged) << edit.message;
  EXPECT_EQ(edit.bytes, c.after);
  EXPECT_EQ(edit.message, c.message);
  EXPECT_EQ(CheckSettings(edit.bytes).WarningCount(), 0u) << edit.bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SetTraceKey,
    testing::Values(
        TraceCase{"LowerKeyGoes", "gpu.info\r\ngpu.fps\r\n", "gpu.trace_all",
                  "gpu.fps\r\ngpu.trace_all\r\n",
                  "removed line 1 (gpu.info), since the trace keys are one setting and only the "
                  "highest present counts; added line 2: gpu.trace_all"},
        TraceCase{"HigherKeyGoes", "gpu.trace_all\ngpu.console\n", "gpu.info",
                  "gpu.console\ngpu.info\n",
                  "removed line 1 (gpu.trace_all), since the trace keys are one setting and only "
                  "the highest present counts; added line 2: gpu.info"},
        TraceCase{
            "KeyAlreadySet", "gpu.print_call\n# gpu.info\n  gpu.trace_error = 1\ngpu.trace_all\n",
            "gpu.trace_all", "# gpu.info\ngpu.trace_all\n",
            "removed lines 1, 3 (gpu.print_call,   gpu.trace_error = 1), since the trace keys "
            "are one setting and only the highest present counts; the file already sets "
            "gpu.trace_all"},
        TraceCase{"LastLineWithoutEndGoes", "gpu.fps\r\ngpu.info", "gpu.trace_error",
                  "gpu.fps\r\ngpu.trace_error",
                  "removed line 2 (gpu.info), since the trace keys are one setting and only the "
                  "highest present counts; added line 2: gpu.trace_error"},
        TraceCase{"KeyAlreadySetAndTheLastLineGoes", "gpu.trace_all\r\ngpu.info", "gpu.trace_all",
                  "gpu.trace_all",
                  "removed line 2 (gpu.info), since the trace keys are one setting and only the "
                  "highest present counts; the file already sets gpu.trace_all"},
        TraceCase{"OnlyLineGoes", "gpu.info", "gpu.print_call", "gpu.print_call",
                  "removed line 1 (gpu.info), since the trace keys are one setting and only the "
                  "highest present counts; added line 1: gpu.print_call"}),
    [](const testing::TestParamInfo<TraceCase>& test) { return test.param.name; });

TEST(SetSetting, EveryTraceKeyOverEveryOtherGivesItsLevelWithoutAWarning) {
  // Walks the table of known keys twice to try each ordered pair of trace keys, so a trace key
  // added to the table is covered without a change here.
  for (const KnownKey* set = KnownKeysBegin(); set != KnownKeysEnd(); ++set) {
    for (const KnownKey* had = KnownKeysBegin(); had != KnownKeysEnd(); ++had) {
      // Keys of other kinds do not displace each other, so pairs with one of them are skipped.
      if (set->kind != KeyKind::kTraceLevel || had->kind != KeyKind::kTraceLevel) continue;
      SCOPED_TRACE(std::string(had->name) + " then set " + set->name);
      const Edit edit = Set(std::string(had->name) + "\ngpu.fps\n", set->name);
      // Both pointers run over the same table, so equal addresses mean the same key. The file then
      // already holds what is asked for, and nothing else has to go.
      if (had == set) {
        EXPECT_EQ(edit.status, EditStatus::kUnchanged) << edit.message;
        continue;
      }
      ASSERT_EQ(edit.status, EditStatus::kChanged) << edit.message;
      const CheckReport check = CheckSettings(edit.bytes);
      EXPECT_EQ(check.WarningCount(), 0u) << edit.bytes;
      EXPECT_EQ(check.outcome.traceLevel, set->traceLevel);
      // With gpu.trace_all there and gpu.info set, "gpu.trace_all\ngpu.fps\n" becomes
      // "gpu.fps\ngpu.info\n": the old line is dropped and the new one appended, not written in
      // its place.
      EXPECT_EQ(edit.bytes, std::string("gpu.fps\n") + set->name + "\n");
      EXPECT_EQ(edit.removedLines, std::vector<int>{1});
    }
  }
}

TEST(UnsetSetting, SaysWhenAByteOrderMarkIsGluedToTheKeyOfLineOne) {
  // The second file puts a blank between the mark and the key and gives the key a value; without
  // the mark the line would still set gpu.info, so the same hint is due.
  for (const std::string file :
       {"\xEF\xBB\xBFgpu.info\r\ngpu.fps\r\n", "\xEF\xBB\xBF gpu.info = 1"}) {
    const Edit edit = UnsetSetting(file, "gpu.info", false);
    // Unset does not remove such a line, as the library does not read the key from it; the message
    // explains why a line that looks right was not found.
    EXPECT_EQ(edit.status, EditStatus::kUnchanged);
    EXPECT_EQ(edit.message,
              "no line sets gpu.info: line 1 would set gpu.info, but a byte-order mark is glued "
              "to it, so the library does not use it; \"zninfo fix\" removes the mark");
  }
  // A comment behind the mark would set nothing without it.
  EXPECT_EQ(UnsetSetting("\xEF\xBB\xBF# gpu.info\n", "gpu.info", false).message,
            "no line sets gpu.info");
  EXPECT_EQ(UnsetSetting("\xEF\xBB\xBFgpu.info\n", "gpu.fps", false).message,
            "no line sets gpu.fps");
}

TEST(UnsetSetting, UnknownKeyIsRefusedOnlyWhenNoLineSetsIt) {
  // An unknown key can be unset when a line holds it, which is how a mistyped line is taken out
  // again.
  const Edit typo = UnsetSetting("gpu.trace_al\n", "gpu.trace_al", false);
  EXPECT_EQ(typo.status, EditStatus::kChanged);
  // The one line was the whole file, so the result is empty although the status is kChanged. Empty
  // bytes alone are therefore no sign of a refusal.
  EXPECT_EQ(typo.bytes, "");
  const Edit absent = UnsetSetting("gpu.fps\n", "gpu.trace_al", false);
  EXPECT_EQ(absent.status, EditStatus::kRefused);
  EXPECT_NE(absent.message.find("did you mean \"gpu.trace_all\"?"), std::string::npos);
  // --force changes nothing for unset, so it is not offered.
  EXPECT_EQ(absent.message.find("--force"), std::string::npos) << absent.message;
  // With force the unknown key is no longer refused, but no line sets it, so there is still
  // nothing to change.
  EXPECT_EQ(UnsetSetting("gpu.fps\n", "gpu.trace_al", true).status, EditStatus::kUnchanged);
}

}  // namespace
}  // namespace zn::zninfo
