// redact_characters.h - a text as --redact reads it: a row of characters,
// each with the bytes it takes, and the folding they are compared by
// (redact_characters.cpp). Shared by the matching (redact.cpp) and the
// finding of the names (redact_names.cpp); nothing outside them uses it.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_REDACT_CHARACTERS_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_REDACT_CHARACTERS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace zn::zninfo {

// --- Characters ---------------------------------------------------------------

// Folded as a path compares: either slash separates.
uint32_t Folded(uint32_t c);

// A letter or digit of the alphabets that separate their words; a name in a
// script written without spaces (Chinese, Japanese) has no word ends to wait for.
bool IsWordCharacter(uint32_t c);

// Windows-1252's character for `byte`; one it leaves out (0x81) stays as it is.
uint32_t FromWindows1252(unsigned char byte);

// The letter that `letter` and the combining `accent` after it make, or 0
// (redact_compose.cpp).
uint32_t Composed(uint32_t letter, uint32_t accent);

// --- The text as characters ---------------------------------------------------

// A character, and where the bytes or the escape that spell it begin and end.
struct Unit {
  uint32_t character;
  size_t begin, end;
};

enum class Spelling { kItself, kZninfoEscape, kPercent, kBackslashX };

struct Byte {
  unsigned char value;
  size_t length;
  Spelling spelling;
};

// One byte as the text spells it at `at`: itself, as zninfo's JSON escape
// for a byte that is not UTF-8 (U+F780..U+F7FF, json_text.h) and, with
// `escapes`, as %XX or \xNN.
Byte ByteAt(const std::string& t, size_t at, bool escapes);

// `text` as its characters; with `escapes`, each escape (\u00fc, &#252;,
// %C3%BC, \xFC) as the one character it spells. A letter and the accents
// after it that compose with it are one character.
std::vector<Unit> Units(const std::string& text, bool escapes);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_REDACT_CHARACTERS_H
