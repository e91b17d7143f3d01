// test_settings_template.cpp - the file that "zninfo init" writes: every
// key there, logging off, and each key one "zninfo set" away.

#include <gtest/gtest.h>

#include <string>

#include "tools/settings/edit_helpers.h"
#include "zninfo/settings/known_keys.h"
#include "zninfo/settings/settings_check.h"
#include "zninfo/settings/settings_edit.h"
#include "zninfo/settings/settings_template.h"

namespace zn::zninfo {
namespace {

TEST(InitialSettings, ListsEveryKeyWithLoggingOffAndNoWarning) {
  for (const std::string lineEnd : {"\r\n", "\n"}) {
    const std::string text = InitialSettingsText(lineEnd);
    const CheckReport report = CheckSettings(text);
    EXPECT_EQ(report.WarningCount(), 0u);
    // Each key stands behind a "#", so the library reads no setting at all from the new file.
    EXPECT_TRUE(ReadAsLibrary(text).empty());
    // The "?" equals neither line end, so getting it back would fail the test.
    EXPECT_EQ(LineEndOf(text, "?"), lineEnd);
    for (const KnownKey* known = KnownKeysBegin(); known != KnownKeysEnd(); ++known) {
      EXPECT_NE(text.find(lineEnd + "#" + known->name), std::string::npos) << known->name;
      // Each key is set on the untouched template, so a failure belongs to that key alone. A
      // version key needs a value, here 2; the others are set without one.
      const Edit on = Set(text, known->name, known->kind == KeyKind::kVersion ? "2" : "");
      ASSERT_EQ(on.status, EditStatus::kChanged) << known->name;
      EXPECT_EQ(CheckSettings(on.bytes).WarningCount(), 0u) << known->name;
    }
  }
}

}  // namespace
}  // namespace zn::zninfo
