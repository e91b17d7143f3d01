// settings_file.h - the settings file's format and its parser.
//
// The file (paths/: "debug.txt" in the maker folder) is read once, at load,
// into a map of key texts to value texts.
// Format: lines split at LF; '#' as the first non-blank character makes a
// comment; "key = value" splits at the first '='; a line without '=' is a key
// with an empty value; keys and values lose leading blanks and trailing
// blanks, CR and LF; the text ends at the first NUL byte.

#ifndef ZNUTILS_SETTINGS_SETTINGS_FILE_H
#define ZNUTILS_SETTINGS_SETTINGS_FILE_H

#include <stddef.h>

#include <map>
#include <string>

namespace zn::settings {

using SettingsMap = std::map<std::string, std::string>;

// A debug settings file is a handful of lines; anything larger is not one.
inline constexpr size_t kMaxSettingsFileSize = size_t{64} * 1024;

// Adds the settings of a NUL-terminated text to `map`; later lines win.
void ParseSettings(const char* text, SettingsMap* map);

// What one line of a settings text is, for tools that explain a file.
enum class LineKind {
  kBlank,     // nothing but blanks (and the line end)
  kComment,   // first non-blank character is '#'
  kEmptyKey,  // has '=' but nothing before it: ignored
  kKeyOnly,   // no '=': the key with an empty value
  kKeyValue   // key = value
};

struct ParsedLine {
  LineKind kind;
  std::string key;
  std::string value;
};

// Parses the line of `text` that starts at `lineStart` (ending after its LF,
// or at the NUL) and returns where the next line starts, or null at the end.
const char* ParseLine(const char* lineStart, ParsedLine* line);

}  // namespace zn::settings

#endif  // ZNUTILS_SETTINGS_SETTINGS_FILE_H
