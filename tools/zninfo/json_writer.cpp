// json_writer.cpp - the small JSON writer behind zninfo's --json output.

#include "zninfo/json_writer.h"

#include <stdio.h>

namespace zn::zninfo {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length;
  uint32_t lowest;
  // C0 and C1 could only start an overlong two-byte form, 80 to BF are continuation bytes, and F5
  // and up would pass U+10FFFF, so none of them is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this also keeps text[i + k] below in
  // range.
  if (i + length > text.size()) return 0;
  // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // The lower bound rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, i);
      if (length != 0) {
        quoted.append(text.substr(i, length));
        i += length;
        continue;
      }
    }
    char escape[8];
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F || c >= 0x80) {
          snprintf(escape, sizeof(escape), "\\u%04x", c);
          quoted += escape;
        } else {
          quoted += static_cast<char>(c);
        }
    }
    ++i;
  }
  return quoted + "\"";
}

void JsonWriter::BeforeValue() {
  // Key() has already written the comma and indent for this member, so its value follows on the
  // same line.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (hasMembers_.empty()) return;
  if (hasMembers_.back()) *out_ += ',';
  hasMembers_.back() = true;
  *out_ += '\n';
  out_->append(2 * hasMembers_.size(), ' ');
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  *out_ += JsonQuote(key);
  *out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  *out_ += '{';
  // Pushed after BeforeValue(), which must mark the new object as a member of its parent, not of
  // itself.
  hasMembers_.push_back(false);
}

void JsonWriter::BeginArray() {
  BeforeValue();
  *out_ += '[';
  hasMembers_.push_back(false);
}

// Needs an open object or array, since back() on an empty vector is undefined. Popping before the
// indent lines the bracket up with the parent's members; an empty container stays on one line, as
// {} or [].
void JsonWriter::Close(char bracket) {
  const bool hadMembers = hasMembers_.back();
  hasMembers_.pop_back();
  if (hadMembers) {
    *out_ += '\n';
    out_->append(2 * hasMembers_.size(), ' ');
  }
  *out_ += bracket;
  if (hasMembers_.empty()) *out_ += '\n';
}

void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  *out_ += JsonQuote(text);
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  *out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  *out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  *out_ += "null";
}

}  // namespace zn::zninfo
