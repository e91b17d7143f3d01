// redact_characters.cpp - a text as --redact reads it, character by character.
//
// A text is read as a row of characters, each with the bytes it takes: UTF-8
// where the bytes are UTF-8, else Windows-1252 (the ANSI code page of the
// Latin-alphabet Windows), and once more with the escapes that spell a
// character or a byte read as what they spell. A name is compared with that row letter by folded
// letter, so "J%C3%BCrgen", "J\u00fcrgen" and the ANSI byte 0xFC of
// "J\xFCrgen" are all "jürgen".

#include "zninfo/report/redact_characters.h"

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

}  // namespace

uint32_t Folded(uint32_t c) { return c == '\\' ? '/' : FoldCase(c); }

bool IsWordCharacter(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return c == 0xB5 || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x370 && c <= 0x58F) || (c >= 0x1E00 && c <= 0x1FFF) ||
         (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);
}

namespace {

// Windows-1252 for 0x80..0x9F (0: none there); the rest is Latin-1.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

uint32_t FromWindows1252(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0 || kWindows1252[byte - 0x80] == 0) return byte;
  return kWindows1252[byte - 0x80];
}

// --- The text as characters ---------------------------------------------------

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

std::vector<Unit> Units(const std::string& text, bool escapes) {
  std::vector<Unit> units;
  for (size_t at = 0; at < text.size();) {
    const Unit unit = UnitAt(text, at, escapes);
    at = unit.end;
    // "ju\u0308rgen", as a system that writes names decomposed writes
    // "j\u00fcrgen", is the same name.
    const uint32_t composed = units.empty() ? 0 : Composed(units.back().character, unit.character);
    if (composed != 0)
      units.back().character = composed, units.back().end = unit.end;
    else
      units.push_back(unit);
  }
  return units;
}

}  // namespace zn::zninfo
