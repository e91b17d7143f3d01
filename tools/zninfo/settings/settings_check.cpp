// settings_check.cpp - explaining a settings file line by line.

#include "zninfo/settings/settings_check.h"

#include <stdlib.h>
#include <string.h>

#include <map>

#include "settings/settings_decode.h"
#include "zninfo/settings/known_keys.h"

namespace zn::zninfo {
namespace {

using settings::LineKind;

// Explains a settings file in stages. CheckSettings has the library's own line parser cut the text
// into LineReports and gives each line an effect and warnings from that line alone. Then two
// passes compare lines with one another and replace the effect of those that lose to another line,
// so they must run after the first stage. The outcome is decoded separately from the library's own
// map, not put together from the line effects.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool StartsWith(const std::string& text, const char* prefix) {
  // compare clamps the length to what text holds, so a text shorter than the prefix is simply
  // unequal.
  return text.compare(0, strlen(prefix), prefix) == 0;
}

std::string TrimBlanks(std::string text) {
  const size_t first = text.find_first_not_of(" \t");
  // Needed for text that is empty or all blanks: substr throws when its start is npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<LineReport> SplitIntoLines(const char* text) {
  std::vector<LineReport> lines;
  settings::ParsedLine parsed;
  // An empty text yields no lines at all; otherwise the loop runs until ParseLine returns null for
  // the last line.
  for (const char* start = *text == '\0' ? nullptr : text; start != nullptr;) {
    const char* next = settings::ParseLine(start, &parsed);
    LineReport line;
    line.number = static_cast<int>(lines.size()) + 1;
    line.text.assign(start, next != nullptr ? next : start + strlen(start));
    // The LF has to go first, because only then is the CR of a CRLF pair the last character.
    if (!line.text.empty() && line.text.back() == '\n') line.text.pop_back();
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    line.kind = parsed.kind;
    line.key = parsed.key;
    line.value = parsed.value;
    lines.push_back(std::move(line));
    start = next;
  }
  return lines;
}

void Warn(LineReport* line, const char* code, std::string message) {
  line->warnings.push_back({code, std::move(message)});
}

// A key that the library does not know: says what was probably meant.
void ExplainUnknownKey(LineReport* line, bool firstLineOfFile, bool fileHasByteOrderMark) {
  // This effect holds for all the cases below, which differ only in the warning. Each case
  // returns, so a key gets one warning here, from the most specific explanation that fits.
  line->effect = "no effect: the library does not know this key";
  const std::string& key = line->key;
  // The mark is tested before the spelling, since its three bytes also count as three slips:
  // "gpu.version" with the mark is 14 bytes long, is allowed three, and would get a bare "did you
  // mean".
  if (firstLineOfFile && fileHasByteOrderMark && StartsWith(key, kByteOrderMark)) {
    // The parser trimmed the key with the mark in front, so blanks after the mark are still there.
    const std::string rest = TrimBlanks(key.substr(3));
    std::string message =
        "the file begins with a UTF-8 byte-order mark, which becomes part of the first key";
    if (const KnownKey* meant = FindKnownKey(rest))
      message += ", so " + Quoted(meant->name) + " on this line is not recognised";
    else if (!rest.empty() && rest[0] == '#')
      message += ": this comment is read as a key";
    Warn(line, "byte-order-mark", message + "; \"zninfo fix\" removes the mark");
    return;
  }
  if (const KnownKey* meant = FindKnownKeyIgnoringCase(key)) {
    Warn(line, "key-case",
         Quoted(key) + " differs from " + Quoted(meant->name) +
             " only by letter case; keys are case-sensitive, so this line has no effect");
    return;
  }
  const size_t hash = key.find('#');
  if (hash != std::string::npos) {
    // For the key "gpu.version # test" this leaves "gpu.version", which the message can then name.
    const std::string before = TrimBlanks(key.substr(0, hash));
    std::string message = "a '#' only starts a comment at the start of a line, so the whole of " +
                          Quoted(key) + " is the key";
    if (const KnownKey* meant = FindKnownKey(before))
      message += "; put the comment on a line of its own to set " + Quoted(meant->name);
    Warn(line, "trailing-comment", message);
    return;
  }
  if (const KnownKey* meant = NearestKnownKey(key)) {
    Warn(line, "unknown-key",
         "unknown key " + Quoted(key) + ": did you mean " + Quoted(meant->name) + "?");
    return;
  }
  Warn(line, "unknown-key", "unknown key " + Quoted(key));
}

void ExplainKnownKey(LineReport* line, const KnownKey& known) {
  if (known.kind != KeyKind::kVersion) {
    line->effect = known.effect;
    // Presence alone switches these keys, so even a value such as 0 or "off" does not turn one
    // off; the warning tells the reader that the value is ignored.
    if (!line->value.empty())
      Warn(line, "value-ignored",
           Quoted(known.name) + " takes no value: " + Quoted(line->value) +
               " is ignored, and the key alone " + known.effect);
    return;
  }
  const int32_t version = ForcedVersion(line->value);
  if (version == 0) {
    line->effect = "no effect: nothing is forced";
    Warn(line, "version-ignored",
         line->value.empty() ? "\"gpu.version\" has no value; only 1 and 2 force a GPU version"
                             : "the value " + Quoted(line->value) +
                                   " is ignored; only 1 and 2 force a GPU version");
    return;
  }
  line->effect = "forces GPU version " + std::to_string(version);
  // Compares the text, not the number: "2" passes without a warning, while "02" and "2x" are read
  // as 2 and get one.
  if (line->value != std::to_string(version))
    Warn(line, "version-read-as",
         "the value " + Quoted(line->value) + " is read as " + std::to_string(version));
}

// A key set on an earlier line: for gpu.version the later value wins, for the
// other keys the repeat changes nothing.
void ExplainRepeats(std::vector<LineReport>* lines) {
  // Maps a key to the latest line that set it. The pointers stay valid because this pass adds and
  // removes no lines.
  std::map<std::string, LineReport*> earlier;
  for (LineReport& line : *lines) {
    if (line.kind != LineKind::kKeyOnly && line.kind != LineKind::kKeyValue) continue;
    auto [found, isNew] = earlier.try_emplace(line.key, &line);
    if (isNew) continue;
    LineReport* previous = found->second;
    const std::string where = "line " + std::to_string(previous->number);
    const KnownKey* known = FindKnownKey(line.key);
    if (known != nullptr && known->kind == KeyKind::kVersion) {
      Warn(&line, "overrides",
           "overrides " + where + ": " + Quoted(line.key) + " is read from this line");
      // Whatever its value would do, the later line's value is the one read.
      previous->effect =
          "no effect: line " + std::to_string(line.number) + " sets " + Quoted(line.key) + " again";
    } else {
      Warn(&line, "overrides",
           Quoted(line.key) + " is already set on " + where + "; this line changes nothing");
    }
    found->second = &line;
  }
}

// Only the highest trace key present counts; the lower ones do nothing.
void ExplainTraceLevels(std::vector<LineReport>* lines) {
  const LineReport* highest = nullptr;
  int32_t highestLevel = 0;
  for (const LineReport& line : *lines) {
    const KnownKey* known = FindKnownKey(line.key);
    if (line.kind == LineKind::kBlank || line.kind == LineKind::kComment || known == nullptr ||
        known->kind != KeyKind::kTraceLevel)
      continue;
    // The strict comparison keeps the first line among equals, so a repeated key is reported by
    // its earliest line.
    if (known->traceLevel > highestLevel) highest = &line, highestLevel = known->traceLevel;
  }
  for (LineReport& line : *lines) {
    const KnownKey* known = FindKnownKey(line.key);
    if (highest == nullptr || known == nullptr || known->kind != KeyKind::kTraceLevel ||
        known->traceLevel >= highestLevel)
      continue;
    line.effect = "no effect: " + Quoted(highest->key) + " on line " +
                  std::to_string(highest->number) + " sets a higher trace level";
    Warn(&line, "trace-levels",
         "several trace keys are set and only the highest counts: " + Quoted(line.key) +
             " is outranked by " + Quoted(highest->key) + " (" + TraceLevelName(highestLevel) +
             ")");
  }
}

// What the library's own decoding makes of the map.
SettingsOutcome OutcomeOf(const settings::SettingsMap& map) {
  const settings::DecodedSettings decoded = settings::DecodeSettings(map);
  SettingsOutcome outcome;
  outcome.traceLevel = decoded.traceLevel;
  outcome.console = decoded.console;
  outcome.fps = decoded.fps;
  outcome.gpuVersion = decoded.gpuVersion;
  outcome.disableFenceSync = decoded.disableFenceSync;
  return outcome;
}

}  // namespace

// The qualified name matters: an unqualified call would convert the pointer back to std::string
// and call this function without end.
int32_t ForcedVersion(const std::string& value) { return settings::ForcedVersion(value.c_str()); }

size_t CheckReport::WarningCount() const {
  size_t count = fileWarnings.size();
  for (const LineReport& line : lines) count += line.warnings.size();
  return count;
}

const char* LineKindName(LineKind kind) {
  switch (kind) {
    case LineKind::kBlank:
      return "blank";
    case LineKind::kComment:
      return "comment";
    case LineKind::kEmptyKey:
      return "empty-key";
    case LineKind::kKeyOnly:
      return "key";
    case LineKind::kKeyValue:
      return "key-value";
  }
  return "?";
}

CheckReport CheckSettings(const std::string& bytes) {
  CheckReport report;
  const char* text = bytes.c_str();
  // Counts up to the first NUL, so a length below bytes.size() reveals one. With 10 bytes and a
  // NUL at offset 4, 6 bytes are ignored, the NUL among them.
  const size_t textLength = strlen(text);
  if (bytes.size() > settings::kMaxSettingsFileSize)
    report.fileWarnings.push_back(
        {"too-large", "the file is " + std::to_string(bytes.size()) +
                          " bytes long; the library ignores a settings file larger than " +
                          std::to_string(settings::kMaxSettingsFileSize) +
                          " bytes, so none of these settings take effect"});
  if (textLength < bytes.size())
    report.fileWarnings.push_back(
        {"nul-byte", "the file holds a NUL byte at offset " + std::to_string(textLength) +
                         "; the library stops reading there and ignores the " +
                         std::to_string(bytes.size() - textLength) + " bytes from it on"});

  report.lines = SplitIntoLines(text);
  const bool byteOrderMark = StartsWith(text, kByteOrderMark);
  for (LineReport& line : report.lines) {
    switch (line.kind) {
      case LineKind::kBlank:
        line.effect = "blank";
        break;
      case LineKind::kComment:
        line.effect = "comment";
        break;
      case LineKind::kEmptyKey:
        line.effect = "ignored: there is no key before '='";
        Warn(&line, "ignored-line", "the line is ignored because nothing comes before its '='");
        break;
      case LineKind::kKeyOnly:
      case LineKind::kKeyValue:
        if (const KnownKey* known = FindKnownKey(line.key))
          ExplainKnownKey(&line, *known);
        else
          ExplainUnknownKey(&line, line.number == 1, byteOrderMark);
        break;
    }
  }
  ExplainRepeats(&report.lines);
  ExplainTraceLevels(&report.lines);

  settings::SettingsMap map;
  settings::ParseSettings(text, &map);
  // A file over the limit keeps the default outcome, with nothing switched on, though its lines
  // are still explained above. A file of exactly the limit is decoded.
  if (bytes.size() <= settings::kMaxSettingsFileSize) report.outcome = OutcomeOf(map);
  return report;
}

}  // namespace zn::zninfo
