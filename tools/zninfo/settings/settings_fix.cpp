// settings_fix.cpp - a settings file's encoding made one the library can read.

#include "zninfo/settings/settings_fix.h"

#include <stdint.h>

#include "settings/settings_file.h"
#include "zninfo/settings/settings_edit_common.h"
#include "zninfo/settings/settings_state.h"

namespace zn::zninfo {
namespace {

// Turns a settings file that is UTF-16, or that starts with a UTF-8 byte-order mark, into plain
// UTF-8 bytes held in an Edit; nothing is written to disk here. FixEncoding asks DetectUtf16 what
// the bytes are, then either converts them through Utf16ToUtf8, which hands one code point at a
// time to AppendUtf8, or takes them as they are. Leading marks are cut off both results, and only
// then are the NUL test and the size test made, since both judge the finished text. Refusals carry
// a reason and no bytes, so a half-converted result never gets out.
void AppendUtf8(uint32_t code, std::string* out) {
  // The code picks the shortest form: 0xE9 is under 0x800, so it becomes 0xC0 | 3 = C3 and 0x80 |
  // 0x29 = A9.
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 text as UTF-8, code unit by code unit, so that every line end
// stays; false, with the reason, for text that is not whole UTF-16.
bool Utf16ToUtf8(const std::string& bytes, bool bigEndian, size_t start, std::string* out,
                 std::string* why) {
  // The start is 0, or 2 to skip a mark. An even rest is what lets unitAt read i + 1 without a
  // bounds test of its own.
  if ((bytes.size() - start) % 2 != 0) {
    *why = "the file is UTF-16 with an odd number of bytes (" + std::to_string(bytes.size()) +
           "), so its end is cut off; nothing is converted";
    return false;
  }
  // The casts to unsigned char keep bytes from 0x80 up from being sign-extended. In little-endian
  // order, 41 00 gives 0x0041.
  const auto unitAt = [&](size_t i) {
    const uint32_t first = static_cast<unsigned char>(bytes[i]);
    const uint32_t second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? first << 8 | second : second << 8 | first;
  };
  for (size_t i = start; i < bytes.size(); i += 2) {
    uint32_t code = unitAt(i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 2 < bytes.size() && unitAt(i + 2) >= 0xDC00 &&
        unitAt(i + 2) <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i keeps the low half from being taken for a lone one in the next round.
      code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      *why = "the file is UTF-16 with half a character (a lone surrogate) at offset " +
             std::to_string(i) + ", which UTF-8 cannot hold; nothing is converted";
      return false;
    }
    AppendUtf8(code, out);
  }
  return true;
}

}  // namespace

Edit FixEncoding(const std::string& bytes) {
  const std::string limit = std::to_string(settings::kMaxSettingsFileSize);
  if (bytes.size() > kMaxFixableFileSize)
    return Refused("the file is larger than " + std::to_string(kMaxFixableFileSize) +
                   " bytes: in no encoding could it become one that the library reads, which is "
                   "at most " +
                   limit + " bytes long");
  bool utf16Mark = false;
  const Utf16Kind utf16 = DetectUtf16(bytes, &utf16Mark);
  std::string result;
  std::string done;
  if (utf16 != Utf16Kind::kNone) {
    std::string why;
    if (!Utf16ToUtf8(bytes, utf16 == Utf16Kind::kBigEndian, utf16Mark ? 2 : 0, &result, &why))
      return Refused(why);
    done = std::string("converted from UTF-16 (") +
           (utf16 == Utf16Kind::kBigEndian ? "big" : "little") + "-endian, " +
           (utf16Mark ? "with" : "without") +
           " a byte-order mark) to UTF-8, every line and line end as it was";
  } else if (bytes.compare(0, 3, kByteOrderMark) == 0) {
    result = bytes;
    done = "removed the UTF-8 byte-order mark that was glued to line 1";
  } else {
    // This size test is only for files whose encoding needs nothing. A marked file three bytes
    // over the limit must get past here, because it fits once its mark is gone.
    if (bytes.size() > settings::kMaxSettingsFileSize)
      return Refused("the file is " + std::to_string(bytes.size()) +
                     " bytes long, and the library ignores a settings file larger than " + limit +
                     " bytes; \"zninfo fix\" changes only the encoding, which needs nothing");
    return {EditStatus::kUnchanged,
            {},
            "nothing to fix: the file is not UTF-16 and does not begin with a byte-order mark"};
  }
  // A mark that an editor added to one already there goes as well.
  size_t marks = 0;
  while (result.compare(marks, 3, kByteOrderMark) == 0) marks += 3;
  // The loop above cannot run past the end: marks grows only by bytes that matched, and a
  // remainder shorter than three bytes compares unequal.
  result.erase(0, marks);
  // Text whose characters are mostly NUL (U+0000) comes out with a NUL in
  // most pairs of bytes, which is UTF-16 again to anyone who reads it.
  if (bool mark = false; DetectUtf16(result, &mark) != Utf16Kind::kNone)
    return Refused(
        "once fixed, the file would still have a NUL byte in most pairs of bytes, "
        "as UTF-16 has; that is more than its encoding, so nothing is changed");
  // Conversion can make a file grow as well as shrink: a character from U+0800 to U+FFFF takes two
  // bytes in UTF-16 but three in UTF-8.
  if (std::string why = TooLargeResultReason(result); !why.empty()) return Refused(why);
  return {EditStatus::kChanged, result, done};
}

}  // namespace zn::zninfo
