// settings_edit.cpp - setting and unsetting a key the way a person would, but exactly.

#include "zninfo/settings/settings_edit.h"

#include "settings/settings_file.h"
#include "zninfo/settings/known_keys.h"
#include "zninfo/settings/settings_check.h"
#include "zninfo/settings/settings_edit_common.h"
#include "zninfo/settings/settings_state.h"

namespace zn::zninfo {
namespace {

using settings::LineKind;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsTrailing(char c) { return IsBlank(c) || c == '\r' || c == '\n'; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One line of the file as the library's parser sees it, with where its parts
// lie in the file, so that an edit can replace exactly the value.
struct Line {
  size_t begin = 0;  // first byte
  size_t end = 0;    // just after its LF, or the end of the file
  LineKind kind = LineKind::kBlank;
  std::string key;
  std::string value;
  size_t keyEnd = 0;      // just after the key's last character
  size_t equals = 0;      // the '=' (kKeyValue)
  size_t valueBegin = 0;  // the value's first character (kKeyValue)
  size_t valueEnd = 0;    // just after its last one; valueBegin when empty

  bool SetsKey(const std::string& name) const {
    return (kind == LineKind::kKeyOnly || kind == LineKind::kKeyValue) && key == name;
  }
  bool HasLineEnd(const std::string& bytes) const { return end > begin && bytes[end - 1] == '\n'; }
};

size_t TrimmedEnd(const std::string& bytes, size_t begin, size_t end) {
  while (end > begin && IsTrailing(bytes[end - 1])) --end;
  return end;
}

// The caller has made sure that `bytes` holds no NUL, so the library's
// parser sees all of it.
std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  settings::ParsedLine parsed;
  const char* text = bytes.c_str();
  for (const char* start = bytes.empty() ? nullptr : text; start != nullptr;) {
    const char* next = settings::ParseLine(start, &parsed);
    Line line;
    line.begin = static_cast<size_t>(start - text);
    line.end = next != nullptr ? static_cast<size_t>(next - text) : bytes.size();
    line.kind = parsed.kind;
    line.key = parsed.key;
    line.value = parsed.value;
    size_t first = line.begin;
    while (first < line.end && IsBlank(bytes[first])) ++first;
    if (line.kind == LineKind::kKeyOnly) {
      line.keyEnd = TrimmedEnd(bytes, first, line.end);
    } else if (line.kind == LineKind::kKeyValue) {
      line.equals = bytes.find('=', first);
      line.keyEnd = TrimmedEnd(bytes, first, line.equals);
      line.valueBegin = line.equals + 1;
      while (line.valueBegin < line.end && IsBlank(bytes[line.valueBegin])) ++line.valueBegin;
      line.valueEnd = TrimmedEnd(bytes, line.valueBegin, line.end);
      if (line.valueEnd < line.valueBegin) line.valueEnd = line.valueBegin;
    }
    lines.push_back(std::move(line));
    start = next;
  }
  return lines;
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Why the library could not read `bytes` as a settings file, if it cannot:
// then no edit can have the effect that was asked for. In the words of
// "zninfo check", which reads the file as the library does.
std::string UnreadableReason(const std::string& bytes) {
  if (bytes.size() > settings::kMaxSettingsFileSize)
    return "the library reads nothing from the file: it is larger than " +
           std::to_string(settings::kMaxSettingsFileSize) +
           " bytes, and the library ignores a settings file that large";
  const SettingsAnalysis analysis = AnalyzeSettingsBytes(bytes);
  if (analysis.state == SettingsState::kNotRead)
    return "the library reads nothing from the file: " + analysis.why;
  // Not a matter of encoding: without the NUL the lines after it would count,
  // which only the person who wrote them can decide.
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos)
    return "the file holds a NUL byte at offset " + std::to_string(nul) +
           ", and the library stops reading there; remove it with an editor first";
  return {};
}

// A key that the library would read back as another key (or not at all)
// cannot be written, --force or not.
std::string UnwritableKeyReason(const std::string& key, const std::string& value) {
  if (key.empty()) return "the key is empty";
  const size_t equals = key.find('=');
  if (equals != std::string::npos && key.find_first_of("\r\n", 0) == std::string::npos &&
      key.find('\0') == std::string::npos) {
    // "set gpu.version=2" is what a person types who has the file's line in
    // mind. With a VALUE as well ("set gpu.version=2 1") it is not clear
    // which of the two was meant, so both are offered: neither is dropped.
    const std::string name = TrimBlanks(key.substr(0, equals));
    const std::string inKey = TrimBlanks(key.substr(equals + 1));
    const bool valueFits = value.find_first_of("\r\n", 0) == std::string::npos &&
                           value.find('\0') == std::string::npos;
    const std::string given = valueFits ? TrimBlanks(value) : std::string();
    const auto command = [&](const std::string& meant) {
      return "\"zninfo set " + name + (meant.empty() ? "" : " " + meant) + "\"";
    };
    std::string meant = command(inKey.empty() ? given : inKey);
    if (!inKey.empty() && !given.empty() && inKey != given) meant += " or " + command(given);
    return "the key " + Quoted(key) +
           " holds '=', so the library would read another key: " + "did you mean " + meant + "?";
  }
  if (key.find_first_of("=\r\n", 0) != std::string::npos || key.find('\0') != std::string::npos)
    return "the key " + Quoted(key) +
           " holds '=' or a line end, so the library would read another key";
  if (key[0] == '#') return "a line starting with '#' is a comment, not the key " + Quoted(key);
  if (IsBlank(key.front()) || IsBlank(key.back()))
    return "the library trims blanks around a key, so it would not read " + Quoted(key);
  return {};
}

// `forSet`: --force writes an unknown key; for unset it changes nothing, so
// it is not offered there.
std::string UnknownKeyReason(const std::string& key, bool forSet) {
  std::string why = "unknown key " + Quoted(key);
  if (const KnownKey* meant = NearestKnownKey(key))
    why += ": did you mean " + Quoted(meant->name) + "?";
  if (forSet) return why + " (--force writes it anyway)";
  return why + " No line sets " + Quoted(key) + " either, so nothing is removed";
}

// The library ignores a gpu.version it cannot read as 1 or 2, and then
// forces no version: writing one would switch a forced version off unseen.
std::string IgnoredVersionReason(const std::string& key, const std::string& value) {
  const std::string off =
      "; \"zninfo unset " + key + "\" stops forcing one (--force writes the value anyway)";
  if (value.empty())
    return Quoted(key) + " needs a value, 1 or 2: without one the library forces no GPU version" +
           off;
  return "the library ignores the value " + Quoted(value) + " of " + Quoted(key) +
         ": only 1 and 2 force a GPU version" + off;
}

std::string NumberList(const std::vector<int>& numbers) {
  std::string list = numbers.size() == 1 ? "line " : "lines ";
  for (size_t i = 0; i < numbers.size(); ++i)
    list += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
  return list;
}

// The text of one line of `bytes` without its line end, for messages.
std::string LineText(const std::string& bytes, const Line& line) {
  size_t end = line.end;
  if (end > line.begin && bytes[end - 1] == '\n') --end;
  if (end > line.begin && bytes[end - 1] == '\r') --end;
  return bytes.substr(line.begin, end - line.begin);
}

std::string SettingText(const std::string& key, const std::string& value) {
  return value.empty() ? key : key + " = " + value;
}

// The line as it reads with `value`; only the value (and the '=' when one
// is added or taken away) changes, blanks and line end stay.
std::string WithValue(const std::string& bytes, const Line& line, const std::string& value) {
  if (line.kind == LineKind::kKeyOnly)
    return bytes.substr(line.begin, line.keyEnd - line.begin) + " = " + value +
           bytes.substr(line.keyEnd, line.end - line.keyEnd);
  if (value.empty())
    return bytes.substr(line.begin, line.keyEnd - line.begin) +
           bytes.substr(line.valueEnd, line.end - line.valueEnd);
  std::string replacement = value;
  // "key =" with nothing after it gets the blank that its '=' has before it.
  if (line.valueBegin == line.valueEnd && line.equals > line.begin &&
      IsBlank(bytes[line.equals - 1]) && line.valueBegin == line.equals + 1)
    replacement = " " + value;
  return bytes.substr(line.begin, line.valueBegin - line.begin) + replacement +
         bytes.substr(line.valueEnd, line.end - line.valueEnd);
}

// The last line went, and it had no line end: the line before it is the
// last now and goes without one, as the file was before that line was added.
void DropFinalLineEnd(std::string* result) {
  if (result->empty() || result->back() != '\n') return;
  result->pop_back();
  if (!result->empty() && result->back() == '\r') result->pop_back();
}

// "removed line 2 (gpu.info), since ...; " for the lines of the other trace
// keys, which the message of the edit then goes on from.
std::string RemovalText(const std::string& bytes, const std::vector<Line>& lines,
                        const std::vector<int>& removed) {
  if (removed.empty()) return {};
  std::string texts;
  for (size_t i = 0; i < removed.size(); ++i)
    texts += (i == 0 ? "" : ", ") + LineText(bytes, lines[removed[i] - 1]);
  return "removed " + NumberList(removed) + " (" + texts +
         "), since the trace keys are one setting and only the highest present counts; ";
}

// The first line of a file that begins with a UTF-8 byte-order mark, when
// the line would set `key` without it: the mark is part of the key that the
// library reads, so the library does not use it.
bool ByteOrderMarkGluedTo(const std::vector<Line>& lines, const std::string& key) {
  if (lines.empty() ||
      (lines[0].kind != LineKind::kKeyOnly && lines[0].kind != LineKind::kKeyValue))
    return false;
  const std::string& glued = lines[0].key;
  return glued.compare(0, 3, kByteOrderMark) == 0 && TrimBlanks(glued.substr(3)) == key;
}

}  // namespace

std::string LineEndOf(const std::string& bytes, const std::string& fallback) {
  const size_t newline = bytes.find('\n');
  if (newline == std::string::npos) return fallback;
  return newline > 0 && bytes[newline - 1] == '\r' ? "\r\n" : "\n";
}

Edit SetSetting(const std::string& bytes, const std::string& key, const std::string& rawValue,
                bool force, const std::string& fallbackLineEnd) {
  if (std::string why = UnreadableReason(bytes); !why.empty()) return Refused(why);
  if (std::string why = UnwritableKeyReason(key, rawValue); !why.empty()) return Refused(why);
  if (rawValue.find_first_of("\r\n", 0) != std::string::npos ||
      rawValue.find('\0') != std::string::npos)
    return Refused("a value cannot hold a line end");
  const std::string value = TrimBlanks(rawValue);
  const KnownKey* known = FindKnownKey(key);
  if (known == nullptr && !force) return Refused(UnknownKeyReason(key, true));
  if (known != nullptr && known->kind != KeyKind::kVersion && !value.empty() && !force)
    return Refused(Quoted(key) + " takes no value: the key alone " + known->effect +
                   ", whatever its value; run \"zninfo unset " + key +
                   "\" to switch it off (--force writes the value anyway)");
  if (known != nullptr && known->kind == KeyKind::kVersion && ForcedVersion(value) == 0 && !force)
    return Refused(IgnoredVersionReason(key, value));

  // The trace keys are one setting, of which only the highest present
  // counts: the lines of the others would outrank this one or be outranked.
  const auto otherTraceKey = [&](const Line& line) {
    if (known == nullptr || known->kind != KeyKind::kTraceLevel) return false;
    if (line.kind != LineKind::kKeyOnly && line.kind != LineKind::kKeyValue) return false;
    const KnownKey* other = FindKnownKey(line.key);
    return other != nullptr && other->kind == KeyKind::kTraceLevel && other != known;
  };
  const std::vector<Line> lines = SplitLines(bytes);
  std::string result;
  std::vector<int> changed, removed;
  bool setsKey = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (otherTraceKey(line)) {
      removed.push_back(static_cast<int>(i) + 1);
      continue;
    }
    if (!line.SetsKey(key)) {
      result.append(bytes, line.begin, line.end - line.begin);
      continue;
    }
    setsKey = true;
    if (line.value == value) {
      result.append(bytes, line.begin, line.end - line.begin);
      continue;
    }
    result += WithValue(bytes, line, value);
    changed.push_back(static_cast<int>(i) + 1);
  }
  const bool endsInLineEnd = bytes.empty() || bytes.back() == '\n';
  if (!endsInLineEnd && !removed.empty() && removed.back() == static_cast<int>(lines.size()))
    DropFinalLineEnd(&result);
  const std::string removal = RemovalText(bytes, lines, removed);
  if (setsKey) {
    if (changed.empty() && removed.empty())
      return {EditStatus::kUnchanged, {}, "the file already sets " + SettingText(key, value)};
    if (std::string why = TooLargeResultReason(result); !why.empty()) return Refused(why);
    const std::string change =
        changed.empty() ? "the file already sets " + SettingText(key, value)
                        : "changed " + NumberList(changed) + " to " + SettingText(key, value);
    return {EditStatus::kChanged, result, removal + change, removed};
  }

  // A file whose last line has no line end gets one before the new line and
  // the new line goes without, so that removing it gives the file back.
  const std::string lineEnd = LineEndOf(bytes, fallbackLineEnd);
  if (endsInLineEnd)
    result += SettingText(key, value) + lineEnd;
  else if (result.empty())
    result += SettingText(key, value);
  else
    result += lineEnd + SettingText(key, value);
  if (std::string why = TooLargeResultReason(result); !why.empty()) return Refused(why);
  return {EditStatus::kChanged, result,
          removal + "added line " + std::to_string(lines.size() - removed.size() + 1) + ": " +
              SettingText(key, value),
          removed};
}

Edit UnsetSetting(const std::string& bytes, const std::string& key, bool force) {
  if (std::string why = UnreadableReason(bytes); !why.empty()) return Refused(why);
  const std::vector<Line> lines = SplitLines(bytes);
  std::string result;
  std::vector<int> removed;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].SetsKey(key))
      removed.push_back(static_cast<int>(i) + 1);
    else
      result.append(bytes, lines[i].begin, lines[i].end - lines[i].begin);
  }
  if (removed.empty()) {
    if (ByteOrderMarkGluedTo(lines, key))
      return {EditStatus::kUnchanged,
              {},
              "no line sets " + key + ": line 1 would set " + key +
                  ", but a byte-order mark is glued to it, so the library does not use it; "
                  "\"zninfo fix\" removes the mark"};
    if (FindKnownKey(key) == nullptr && !force) return Refused(UnknownKeyReason(key, false));
    return {EditStatus::kUnchanged, {}, "no line sets " + key};
  }
  if (!lines.back().HasLineEnd(bytes) && lines.back().SetsKey(key)) DropFinalLineEnd(&result);
  std::string message = "removed " + NumberList(removed);
  if (removed.size() == 1) message += ": " + LineText(bytes, lines[removed[0] - 1]);
  return {EditStatus::kChanged, result, message, removed};
}

}  // namespace zn::zninfo
