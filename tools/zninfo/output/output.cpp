// output.cpp - the pieces the text reports share.

#include "zninfo/output/output.h"

#include <stdint.h>
#include <stdio.h>

#include "zninfo/output/json_text.h"

namespace zn::zninfo {
namespace {

std::string Hex(unsigned char byte) {
  char code[8];
  snprintf(code, sizeof(code), "\\x%02X", byte);
  return code;
}

}  // namespace

std::string Visible(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (text.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      shown += "\\xEF\\xBB\\xBF";
      i += 2;
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      shown += Hex(c);
    } else if (c >= 0x80) {
      // A byte that is no part of valid UTF-8 is written as the page writes
      // it, never as itself: the terminal would show it as it likes.
      uint32_t codePoint = 0;
      const size_t length = ValidSequenceAt(text, i, &codePoint);
      if (length == 0) {
        shown += Hex(c);
      } else {
        shown.append(text, i, length);
        i += length - 1;
      }
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string Row(const char* label, const std::string& value) {
  char start[40];
  // Only the label can be cut by the buffer; the value is appended afterwards at full length.
  snprintf(start, sizeof(start), "  %-18s ", label);
  return start + value + "\n";
}

}  // namespace zn::zninfo
