// settings_file.cpp - reading and parsing the settings file.

#include "settings/settings_file.h"

#include <string.h>

#include <memory>

#include "frame/maker_folder.h"
#include "platform/platform.h"

namespace zn::settings {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsTrailingJunk(char c) { return IsBlank(c) || c == '\n' || c == '\r'; }

// Only blanks are skipped in front, but CR and LF also go at the back, so a bare "\r\n" still
// shrinks to an empty string. The bounds checks keep both loops inside the range when nothing is
// left.
std::string Trim(const char* begin, const char* end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsTrailingJunk(end[-1])) --end;
  return std::string(begin, end);
}

}  // namespace

const char* ParseLine(const char* lineStart, ParsedLine* line) {
  const char* newline = strchr(lineStart, '\n');
  // The end lies past the LF, which Trim later drops, so it is also the start of the next line.
  const char* lineEnd = newline != nullptr ? newline + 1 : lineStart + strlen(lineStart);

  const char* first = lineStart;
  while (first < lineEnd && IsBlank(*first)) ++first;

  // ParseSettings reuses one ParsedLine, so texts of the line before must not survive into a
  // comment or blank line.
  line->key.clear();
  line->value.clear();
  const char* equals = nullptr;
  if (first < lineEnd && *first == '#') {
    line->kind = LineKind::kComment;
  } else if ((equals = static_cast<const char*>(memchr(first, '=', lineEnd - first))) == nullptr) {
    line->key = Trim(first, lineEnd);
    line->kind = line->key.empty() ? LineKind::kBlank : LineKind::kKeyOnly;
  } else {
    // With "a = b = c" the key is "a" and the value "b = c", since the search stopped at the first
    // '='.
    line->key = Trim(first, equals);
    if (line->key.empty()) {
      line->kind = LineKind::kEmptyKey;
    } else {
      line->kind = LineKind::kKeyValue;
      line->value = Trim(equals + 1, lineEnd);
    }
  }
  // A text that ends in LF yields no extra blank line after it.
  return *lineEnd == '\0' ? nullptr : lineEnd;
}

void ParseSettings(const char* text, SettingsMap* map) {
  ParsedLine line;
  for (const char* next = *text == '\0' ? nullptr : text; next != nullptr;) {
    next = ParseLine(next, &line);
    if (line.kind == LineKind::kKeyOnly || line.kind == LineKind::kKeyValue)
      (*map)[line.key] = line.value;
  }
}

bool GetSettingsFilePath(char (&buffer)[1024]) {
  char folder[frame::kPathBufferSize] = {};
  memset(buffer, 0, sizeof(buffer));
  return frame::GetMakerFolder(folder) && frame::JoinPath(buffer, folder, kSettingsFileName);
}

SettingsMap ReadSettingsFile() {
  SettingsMap map;
  // GetSettingsFilePath takes a reference to an array of exactly 1024, so this compiles only while
  // kPathBufferSize equals that.
  char path[frame::kPathBufferSize];
  if (!GetSettingsFilePath(path)) return map;

  // Closed on every way out, the exception of a failed allocation included:
  // a file left open would keep editors from saving it while the host runs.
  const platform::ScopedFile file(platform::OpenForReading(path));
  if (!file.IsValid()) return map;

  uint64_t size = 0;
  // The limit, tested before allocating, also keeps the narrowing to uint32_t below lossless.
  if (platform::GetFileSize(file.Get(), &size) && size <= kMaxSettingsFileSize) {
    // One byte more than the file, zero-filled: the text always ends in NUL.
    std::unique_ptr<char[]> text(new char[size + 1]());
    if (platform::ReadFile(file.Get(), text.get(), static_cast<uint32_t>(size)))
      ParseSettings(text.get(), &map);
  }
  return map;
}

}  // namespace zn::settings
