// settings_template.cpp - the commented settings file that "zninfo init" writes.

#include "zninfo/settings/settings_template.h"

#include "zninfo/settings/known_keys.h"

namespace zn::zninfo {

// Builds the whole text in memory and writes nothing to disk: the fixed header first, then for
// each entry of the known-keys table a blank line, a comment with its name and effect, and the key
// itself behind '#'.
std::string InitialSettingsText(const std::string& lineEnd) {
  const char* const header[] = {
      "# debug.txt - debug settings of the rendering layer, read by znutils.",
      "# The library reads this file once, when the application starts.",
      "#",
      "# One setting a line: \"key\" or \"key = value\". A line that starts with",
      "# '#' is a comment; there are no comments after a setting. Keys are",
      "# case-sensitive. A key counts whenever it is present, whatever its",
      "# value: to switch one off, put '#' in front of it (or run",
      "# \"zninfo unset KEY\"); to switch one on, \"zninfo set KEY\".",
      "#",
      "# Logging is off: every key below is commented out.",
  };
  std::string text;
  for (const char* line : header) text += line + lineEnd;
  for (const KnownKey* known = KnownKeysBegin(); known != KnownKeysEnd(); ++known) {
    text += lineEnd + "# " + known->name + ": " + known->effect + lineEnd;
    // A version key gets a sample value, giving "#", the name and " = 2"; other kinds stand bare,
    // since presence alone switches them on.
    text +=
        std::string("#") + known->name + (known->kind == KeyKind::kVersion ? " = 2" : "") + lineEnd;
  }
  return text;
}

}  // namespace zn::zninfo
