// redact.cpp - the report without the names that tell who sent it.
//
// A text is read as a row of characters, each with the bytes it takes: UTF-8
// where the bytes are UTF-8, else Windows-1252 (the ANSI code page of the
// Latin-alphabet Windows), and once more with the escapes that spell a
// character or a byte read as what they spell. A name is compared with that row letter by folded
// letter, so "J%C3%BCrgen", "J\u00fcrgen" and the ANSI byte 0xFC of
// "J\xFCrgen" are all "jürgen".

#include "zninfo/report/redact.h"

#include <stddef.h>
#include <string.h>

#include <algorithm>

#include "zninfo/output/json_text.h"

namespace zn::zninfo {
namespace {

// --- Characters ---------------------------------------------------------------

struct FoldRange {
  uint32_t first, last;
  int32_t delta;
  bool alternating;  // only `first` and every second one after it fold
};

// Unicode's CaseFolding.txt, its simple foldings (status C and S), for
// Latin (Latin-1, Extended-A, most of Extended-B, Extended Additional),
// Greek without its polytonic letters, Cyrillic, Armenian and the fullwidth
// Latin letters. Every other character folds to itself, and no letter folds
// to two ("ß" is not "ss", Turkish "İ" is not "i").
constexpr FoldRange kFolds[] = {
    {0x00B5, 0x00B5, 0x03BC - 0x00B5, false},
    {0x00C0, 0x00D6, 32, false},
    {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012F, 1, true},
    {0x0132, 0x0137, 1, true},
    {0x0139, 0x0148, 1, true},
    {0x014A, 0x0177, 1, true},
    {0x0178, 0x0178, 0x00FF - 0x0178, false},
    {0x0179, 0x017E, 1, true},
    {0x017F, 0x017F, 0x0073 - 0x017F, false},
    {0x01C4, 0x01C4, 2, false},
    {0x01C5, 0x01C5, 1, false},
    {0x01C7, 0x01C7, 2, false},
    {0x01C8, 0x01C8, 1, false},
    {0x01CA, 0x01CA, 2, false},
    {0x01CB, 0x01DC, 1, true},
    {0x01DE, 0x01EF, 1, true},
    {0x01F1, 0x01F1, 2, false},
    {0x01F2, 0x01F4, 1, true},
    {0x01F8, 0x021F, 1, true},
    {0x0222, 0x0233, 1, true},
    {0x0345, 0x0345, 0x03B9 - 0x0345, false},
    {0x0370, 0x0373, 1, true},
    {0x0376, 0x0376, 1, false},
    {0x037F, 0x037F, 0x03F3 - 0x037F, false},
    {0x0386, 0x0386, 0x03AC - 0x0386, false},
    {0x0388, 0x038A, 37, false},
    {0x038C, 0x038C, 64, false},
    {0x038E, 0x038F, 63, false},
    {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false},
    {0x03C2, 0x03C2, 1, false},
    {0x03CF, 0x03CF, 8, false},
    {0x03D0, 0x03D0, 0x03B2 - 0x03D0, false},
    {0x03D1, 0x03D1, 0x03B8 - 0x03D1, false},
    {0x03D5, 0x03D5, 0x03C6 - 0x03D5, false},
    {0x03D6, 0x03D6, 0x03C0 - 0x03D6, false},
    {0x03D8, 0x03EF, 1, true},
    {0x03F0, 0x03F0, 0x03BA - 0x03F0, false},
    {0x03F1, 0x03F1, 0x03C1 - 0x03F1, false},
    {0x03F4, 0x03F4, 0x03B8 - 0x03F4, false},
    {0x03F5, 0x03F5, 0x03B5 - 0x03F5, false},
    {0x03F7, 0x03F7, 1, false},
    {0x03F9, 0x03F9, 0x03F2 - 0x03F9, false},
    {0x03FA, 0x03FA, 1, false},
    {0x03FD, 0x03FF, -130, false},
    {0x0400, 0x040F, 80, false},
    {0x0410, 0x042F, 32, false},
    {0x0460, 0x0481, 1, true},
    {0x048A, 0x04BF, 1, true},
    {0x04C0, 0x04C0, 15, false},
    {0x04C1, 0x04CE, 1, true},
    {0x04D0, 0x052F, 1, true},
    {0x0531, 0x0556, 48, false},
    {0x1E00, 0x1E95, 1, true},
    {0x1E9B, 0x1E9B, 0x1E61 - 0x1E9B, false},
    {0x1E9E, 0x1E9E, 0x00DF - 0x1E9E, false},
    {0x1EA0, 0x1EFF, 1, true},
    {0x2126, 0x2126, 0x03C9 - 0x2126, false},
    {0x212A, 0x212A, 0x006B - 0x212A, false},
    {0x212B, 0x212B, 0x00E5 - 0x212B, false},
    {0xFF21, 0xFF3A, 32, false},
};

uint32_t FoldCase(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  for (const FoldRange& range : kFolds) {
    if (c < range.first) break;
    if (c > range.last || (range.alternating && (c - range.first) % 2 != 0)) continue;
    return static_cast<uint32_t>(static_cast<int32_t>(c) + range.delta);
  }
  return c;
}

// Folded as a path compares: either slash separates.
uint32_t Folded(uint32_t c) { return c == '\\' ? '/' : FoldCase(c); }

// A letter or digit of the alphabets that separate their words; a name in a
// script written without spaces (Chinese, Japanese) has no word ends to wait for.
bool IsWordCharacter(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return c == 0xB5 || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x370 && c <= 0x58F) || (c >= 0x1E00 && c <= 0x1FFF) ||
         (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);
}

// Windows-1252 for 0x80..0x9F (0: none there); the rest is Latin-1.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t FromWindows1252(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0 || kWindows1252[byte - 0x80] == 0) return byte;
  return kWindows1252[byte - 0x80];
}

// --- The text as characters ---------------------------------------------------

struct Unit {
  uint32_t character;
  size_t begin, end;
};

bool HexAt(const std::string& t, size_t at, size_t digits, uint32_t* value) {
  if (at + digits > t.size()) return false;
  uint32_t v = 0;
  for (size_t i = at; i < at + digits; ++i) {
    const char c = t[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return *value = v, true;
}

enum class Spelling { kItself, kZninfoEscape, kPercent, kBackslashX };

struct Byte {
  unsigned char value;
  size_t length;
  Spelling spelling;
};

// One byte as the text spells it at `at`: itself, as zninfo's JSON escape
// for a byte that is not UTF-8 (U+F780..U+F7FF, json_text.h) and, with
// `escapes`, as %XX or \xNN.
Byte ByteAt(const std::string& t, size_t at, bool escapes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
  if (byte(at) == 0xEF && at + 2 < t.size() && (byte(at + 1) == 0x9E || byte(at + 1) == 0x9F) &&
      (byte(at + 2) & 0xC0) == 0x80)
    return {static_cast<unsigned char>(0x80 + ((byte(at + 1) - 0x9E) << 6) + (byte(at + 2) & 0x3F)),
            3, Spelling::kZninfoEscape};
  uint32_t value = 0;
  if (escapes && t[at] == '%' && HexAt(t, at + 1, 2, &value))
    return {static_cast<unsigned char>(value), 3, Spelling::kPercent};
  if (escapes && t.compare(at, 2, "\\x") == 0 && HexAt(t, at + 2, 2, &value))
    return {static_cast<unsigned char>(value), 4, Spelling::kBackslashX};
  return {byte(at), 1, Spelling::kItself};
}

// "&#252;", "&#xFC;" and the entities a page escapes markup with.
bool EntityAt(const std::string& t, size_t at, uint32_t* character, size_t* end) {
  static const struct {
    const char* name;
    uint32_t character;
  } kNamed[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
                {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", 0xA0}};
  for (const auto& named : kNamed) {
    const std::string name = named.name;
    if (t.compare(at, name.size(), name) != 0) continue;
    *character = named.character;
    *end = at + name.size();
    return true;
  }
  if (t.compare(at, 2, "&#") != 0) return false;
  const bool hex = at + 2 < t.size() && (t[at + 2] == 'x' || t[at + 2] == 'X');
  size_t i = at + (hex ? 3 : 2);
  uint32_t value = 0;
  const size_t first = i;
  for (; i < t.size() && i - first < 7; ++i) {
    uint32_t digit = 0;
    if (hex ? !HexAt(t, i, 1, &digit) : !(t[i] >= '0' && t[i] <= '9')) break;
    value = value * (hex ? 16 : 10) + (hex ? digit : static_cast<uint32_t>(t[i] - '0'));
  }
  if (i == first || i >= t.size() || t[i] != ';' || value > 0x10FFFF) return false;
  *character = value;
  *end = i + 1;
  return true;
}

Unit UnitAt(const std::string& t, size_t at, bool escapes) {
  uint32_t value = 0, low = 0;
  if (escapes && t.compare(at, 2, "\\u") == 0 && HexAt(t, at + 2, 4, &value)) {
    if (value >= 0xD800 && value <= 0xDBFF && t.compare(at + 6, 2, "\\u") == 0 &&
        HexAt(t, at + 8, 4, &low) && low >= 0xDC00 && low <= 0xDFFF)
      return {0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00), at, at + 12};
    return {value, at, at + 6};
  }
  size_t end = 0;
  // A page shows a text's own "&#252;" as "&amp;#252;".
  if (escapes && t.compare(at, 6, "&amp;#") == 0 &&
      EntityAt("&" + t.substr(at + 5, 12), 0, &value, &end))
    return {value, at, at + 4 + end};
  if (escapes && t[at] == '&' && EntityAt(t, at, &value, &end)) return {value, at, end};

  // A byte and those after it spelled alike may make one UTF-8 character.
  const Byte first = ByteAt(t, at, escapes);
  unsigned char bytes[4] = {first.value};
  size_t ends[4] = {at + first.length};
  size_t count = 1;
  while (first.value >= 0x80 && count < 4 && ends[count - 1] < t.size()) {
    const Byte next = ByteAt(t, ends[count - 1], escapes);
    if (next.spelling != first.spelling || (next.value & 0xC0) != 0x80) break;
    bytes[count] = next.value;
    ends[count] = ends[count - 1] + next.length;
    ++count;
  }
  const size_t length = ValidSequenceAt(std::string(bytes, bytes + count), 0, &value);
  if (length != 0) return {value, at, ends[length - 1]};
  return {FromWindows1252(first.value), at, ends[0]};
}

std::vector<Unit> Units(const std::string& text, bool escapes) {
  std::vector<Unit> units;
  for (size_t at = 0; at < text.size();) {
    units.push_back(UnitAt(text, at, escapes));
    at = units.back().end;
  }
  return units;
}

// --- Matching -----------------------------------------------------------------

const char* const kPlaceholders[] = {"<user>", "<machine>", "<profile>"};

std::string HtmlPlaceholder(const std::string& placeholder) {
  return "&lt;" + placeholder.substr(1, placeholder.size() - 2) + "&gt;";
}

// The length of the placeholder that stands at `at`, or 0.
size_t PlaceholderAt(const std::string& text, size_t at) {
  for (const char* placeholder : kPlaceholders) {
    for (const std::string& form : {std::string(placeholder), HtmlPlaceholder(placeholder)})
      if (text.compare(at, form.size(), form) == 0) return form.size();
  }
  return 0;
}

struct Pattern {
  std::vector<uint32_t> folded;  // a UTF-8 name
  std::string bytes;             // a name in a legacy code page
  bool wordStart = false, wordEnd = false;
  const std::string* placeholder = nullptr;
};

std::vector<Pattern> Patterns(const Redaction& redaction) {
  std::vector<Pattern> patterns;
  for (const Redaction::Name& name : redaction.names) {
    if (name.text.empty()) continue;
    Pattern p;
    p.placeholder = &name.placeholder;
    uint32_t first = 0, last = 0;
    if (name.bytes) {
      p.bytes = name.text;
      first = FromWindows1252(static_cast<unsigned char>(name.text.front()));
      last = FromWindows1252(static_cast<unsigned char>(name.text.back()));
    } else {
      for (const Unit& unit : Units(name.text, false)) p.folded.push_back(Folded(unit.character));
      first = p.folded.front(), last = p.folded.back();
    }
    // Part of a longer word ("ana" in "banana") is another word.
    p.wordStart = IsWordCharacter(first);
    p.wordEnd = IsWordCharacter(last);
    patterns.push_back(std::move(p));
  }
  return patterns;
}

// A legacy code page's letters fold as the system's forms of the name say;
// only ASCII folds here.
bool Folds(char a, char b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return fold(a) == fold(b);
}

// Where the match of `p` at unit `i` ends in the text, or 0.
size_t MatchEnd(const std::string& text, const std::vector<Unit>& units, size_t i, const Pattern& p,
                bool escapes) {
  size_t after = 0, end = 0;  // the unit after the match, and where the match ends
  if (p.bytes.empty()) {
    const size_t count = p.folded.size();
    if (i + count > units.size()) return 0;
    for (size_t k = 0; k < count; ++k)
      if (Folded(units[i + k].character) != p.folded[k]) return 0;
    after = i + count;
    end = units[after - 1].end;
  } else {
    // Byte for byte, each as itself or escaped: "J\x81rgen" on the page.
    end = units[i].begin;
    for (size_t k = 0; k < p.bytes.size(); ++k) {
      if (end >= text.size()) return 0;
      const Byte b = ByteAt(text, end, escapes);
      if (!Folds(static_cast<char>(b.value), p.bytes[k])) return 0;
      end += b.length;
    }
    after = i;
    while (after < units.size() && units[after].begin < end) ++after;
    if (after < units.size() && units[after].begin != end) return 0;  // ends inside a character
  }
  if (p.wordStart && i > 0 && IsWordCharacter(units[i - 1].character)) return 0;
  if (p.wordEnd && after < units.size() && IsWordCharacter(units[after].character)) return 0;
  return end;
}

// Each place is read both as it stands and with its escapes read, and the
// longer match wins: "C:\Users\xabi" is a path, not the byte \xAB, and
// "ingrid%20maria" is one name, not two parts.
std::string RedactText(const std::string& text, const Redaction& redaction, bool html) {
  const std::vector<Pattern> patterns = Patterns(redaction);
  if (patterns.empty()) return text;
  const std::vector<Unit> plain = Units(text, false), escaped = Units(text, true);
  std::string out;
  size_t copied = 0;
  size_t e = 0;  // the first escaped unit that does not start before plain[i]
  for (size_t i = 0; i < plain.size();) {
    const size_t at = plain[i].begin;
    while (e < escaped.size() && escaped[e].begin < at) ++e;
    size_t end = 0;
    const Pattern* best = nullptr;
    if (const size_t placeholder = PlaceholderAt(text, at)) {
      end = at + placeholder;  // stays as it is
    } else {
      const bool escapeHere = e < escaped.size() && escaped[e].begin == at;
      for (const Pattern& p : patterns) {
        // The longest match wins: "jean-luc" over a machine "JEAN".
        const size_t matched = MatchEnd(text, plain, i, p, false);
        if (matched > end) end = matched, best = &p;
        const size_t unescaped = escapeHere ? MatchEnd(text, escaped, e, p, true) : 0;
        if (unescaped > end) end = unescaped, best = &p;
      }
    }
    if (end == 0) {
      ++i;
      continue;
    }
    if (best != nullptr) {
      out.append(text, copied, at - copied);
      out += html ? HtmlPlaceholder(*best->placeholder) : *best->placeholder;
      copied = end;
    }
    while (i < plain.size() && plain[i].begin < end) ++i;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

// --- The names ----------------------------------------------------------------

// A profile folder that is the root of a drive or of the file system is in
// every path, and says nothing about who has it.
bool IsRoot(const std::string& folder) {
  return folder.find_first_not_of("/\\") == std::string::npos ||
         (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':');
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

size_t CharacterCount(const std::string& text) { return Units(text, false).size(); }

std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

void Add(Redaction* r, const std::string& text, const char* placeholder, bool bytes = false) {
  if (text.empty()) return;
  // A legacy code page's ASCII form is the UTF-8 one.
  bytes = bytes && !IsAscii(text);
  for (const Redaction::Name& name : r->names)
    if (name.text == text && name.bytes == bytes) return;
  r->names.push_back({text, placeholder, bytes});
}

void AddFolder(Redaction* r, const std::string& folder, bool bytes) {
  const std::string f = WithoutTrailingSeparators(folder);
  if (!f.empty() && !IsRoot(f)) Add(r, f, "<profile>", bytes);
}

}  // namespace

Redaction RedactionFor(const Identity& who) {
  Redaction r;
  AddFolder(&r, who.profileFolder, false);
  AddFolder(&r, who.profileShortPath, false);
  for (const std::string& bytes : who.profileFolderBytes) AddFolder(&r, bytes, true);

  Add(&r, who.machineName, "<machine>");
  for (const std::string& name : who.machineNames) {
    Add(&r, name, "<machine>");
    Add(&r, name.substr(0, name.find('.')), "<machine>");  // the host of a DNS name
  }

  Add(&r, who.userName, "<user>");
  // "INGRID~1", the short name of the profile's own folder, is the user's.
  const std::string longFolder = LastComponent(WithoutTrailingSeparators(who.profileFolder));
  const std::string shortFolder = LastComponent(WithoutTrailingSeparators(who.profileShortPath));
  if (!shortFolder.empty() && shortFolder != longFolder) Add(&r, shortFolder, "<user>");
  // "ingrid maria" is also written "ingrid.maria@...", "ingrid_maria" and
  // "ingrid" alone; a part of one letter is left, as it is in most words.
  const std::vector<std::string> parts = Split(who.userName, " ._");
  if (parts.size() > 1) {
    for (const char* separator : {" ", ".", "_", "-", "+", ""}) {
      std::string joined = parts[0];
      for (size_t i = 1; i < parts.size(); ++i) joined += separator + parts[i];
      Add(&r, joined, "<user>");
    }
    for (const std::string& part : parts)
      if (CharacterCount(part) > 1) Add(&r, part, "<user>");
  }
  for (const std::string& bytes : who.userNameBytes) {
    Add(&r, bytes, "<user>", true);
    for (const std::string& part : Split(bytes, " "))
      if (part.size() > 1 && part != bytes) Add(&r, part, "<user>", true);
  }
  return r;
}

std::string Redact(const std::string& text, const Redaction& redaction) {
  return RedactText(text, redaction, false);
}

std::string RedactHtml(const std::string& page, const Redaction& redaction) {
  std::string out;
  size_t at = 0;
  while (at < page.size()) {
    const size_t tag = std::min(page.find('<', at), page.size());
    out += RedactText(page.substr(at, tag - at), redaction, true);
    if (tag == page.size()) break;
    // Tags, styles and scripts are the page's own.
    std::string close = ">";
    for (const char* element : {"style", "script"})
      if (page.compare(tag, 1 + strlen(element), std::string("<") + element) == 0)
        close = std::string("</") + element + ">";
    if (page.compare(tag, 4, "<!--") == 0) close = "-->";
    const size_t found = page.find(close, tag + 1);
    const size_t end = found == std::string::npos ? page.size() : found + close.size();
    out.append(page, tag, end - tag);
    at = end;
  }
  return out;
}

Json Redacted(const Json& value, const Redaction& redaction) {
  if (value.is_string()) return Redact(value.get<std::string>(), redaction);
  if (value.is_array()) {
    Json list = Json::array();
    for (const Json& item : value) list.push_back(Redacted(item, redaction));
    return list;
  }
  if (value.is_object()) {
    Json object = Json::object();
    for (const auto& [key, item] : value.items()) object[key] = Redacted(item, redaction);
    return object;
  }
  return value;
}

void RedactReport(const Identity& who, Json* report) {
  *report = Redacted(*report, RedactionFor(who));
  Json& headline = (*report)["headline"];
  headline["redacted"] = true;
  headline["lines"].push_back(
      {{"text",
        "Redacted: the user's name, the machine's name and the profile folder read "
        "<user>, <machine> and <profile>"},
       {"warning", false}});
}

}  // namespace zn::zninfo
