// settings_check.h - explaining a settings file line by line.
//
// Support people switch logging on by writing debug.txt by hand, and the
// library never says what it made of it. The check runs the library's own
// line parser over the file and says, for every line, what the library does
// with it, and warns about the mistakes that silently change the outcome: an
// unknown or mistyped key, a key in the wrong letter case, a byte-order mark,
// a value that is ignored, a line that overrides another.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_CHECK_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_CHECK_H

#include <stdint.h>

#include <string>
#include <vector>

#include "settings/settings_file.h"

namespace zn::zninfo {

struct Warning {
  std::string code;     // stable name for scripts: "unknown-key", "value-ignored", ...
  std::string message;  // the sentence a person reads
};

struct LineReport {
  int number = 0;    // from 1
  std::string text;  // the line as written, without its line end
  settings::LineKind kind = settings::LineKind::kBlank;
  std::string key;
  std::string value;
  std::string effect;  // what the library does with the line
  std::vector<Warning> warnings;
};

// The configuration that the file gives at the next load.
struct SettingsOutcome {
  int32_t traceLevel = 0;
  bool console = false;
  bool fps = false;
  int32_t gpuVersion = 0;
  bool disableFenceSync = false;
};

struct CheckReport {
  std::vector<Warning> fileWarnings;  // about the file as a whole
  std::vector<LineReport> lines;
  SettingsOutcome outcome;
  size_t WarningCount() const;
};

// Explains the bytes of a settings file (which may hold NUL bytes: the
// library stops reading at the first).
CheckReport CheckSettings(const std::string& bytes);

// The GPU version that the library forces for a "gpu.version" value: the
// number read as atol reads it when it is 1 or 2, else 0 (none forced).
int32_t ForcedVersion(const std::string& value);

// The line kinds by name: "blank", "comment", "empty-key", "key", "key-value".
const char* LineKindName(settings::LineKind kind);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_CHECK_H
