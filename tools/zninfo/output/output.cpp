// output.cpp - the pieces the text reports share.

#include "zninfo/output/output.h"

#include <stdio.h>

namespace zn::zninfo {

// Formats text for the terminal, byte by byte; a backslash already in the text is not escaped, so
// the result cannot be turned back with certainty.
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
      char code[8];
      snprintf(code, sizeof(code), "\\x%02X", c);
      shown += code;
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
