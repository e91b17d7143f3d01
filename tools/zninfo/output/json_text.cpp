// json_text.cpp - zninfo's JSON: texts of any bytes, written as valid JSON.

#include "zninfo/output/json_text.h"

#include <stddef.h>
#include <stdint.h>

namespace zn::zninfo {
namespace {

// Makes strings of any bytes fit for JSON and can turn them back. EscapeBytes keeps valid UTF-8
// and writes each other byte as one character, this base plus the byte; RecoverBytes reverses
// that. Both step through the text with ValidSequenceAt, so they agree on where a sequence ends.
// DumpJson escapes the string values of a whole report before it writes them.
constexpr uint32_t kEscapeBase = 0xF700;

}  // namespace

size_t ValidSequenceAt(const std::string& text, size_t at, uint32_t* codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return *codePoint = lead, 1;
  size_t length = 0;
  uint32_t value = 0, minimum = 0;
  // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so neither is
  // taken as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, value = lead & 0x1F, minimum = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, value = lead & 0x0F, minimum = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, value = lead & 0x07, minimum = 0x10000;
  else
    return 0;
  // Needs at < text.size(), as the callers' loops ensure; the subtraction then cannot wrap.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses what the lead byte alone lets through: E0 80 80 decodes to 0, below 0x800, and ED A0
  // 80 to the surrogate U+D800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return *codePoint = value, length;
}

namespace {

// A character of the escape range, U+F780..U+F7FF: three bytes in UTF-8.
void AppendEscape(unsigned char byte, std::string* out) {
  // Byte 0xFF becomes U+F7FF, written EF 9F BF.
  const uint32_t codePoint = kEscapeBase + byte;
  *out += static_cast<char>(0xE0 | (codePoint >> 12));
  *out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  *out += static_cast<char>(0x80 | (codePoint & 0x3F));
}

bool IsEscape(uint32_t codePoint) {
  return codePoint >= kEscapeBase + 0x80 && codePoint <= kEscapeBase + 0xFF;
}

void EscapeAll(nlohmann::ordered_json* value) {
  if (value->is_string()) {
    *value = EscapeBytes(value->get_ref<const std::string&>());
  } else if (value->is_structured()) {
    // Iterating an object yields its values, so member names are left as they are.
    for (auto& member : *value) EscapeAll(&member);
  }
}

}  // namespace

std::string EscapeBytes(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    uint32_t codePoint = 0;
    const size_t length = ValidSequenceAt(bytes, at, &codePoint);
    // A genuine U+F780 in the input (EF 9E 80) is escaped too, as three characters; left alone,
    // RecoverBytes would turn it into the single byte 0x80.
    if (length != 0 && !IsEscape(codePoint)) {
      out.append(bytes, at, length);
      at += length;
      continue;
    }
    // Every byte of an invalid or escape-range sequence is at least 0x80.
    const size_t count = length != 0 ? length : 1;
    for (size_t i = 0; i < count; ++i)
      AppendEscape(static_cast<unsigned char>(bytes[at + i]), &out);
    at += count;
  }
  return out;
}

std::string RecoverBytes(const std::string& escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (size_t at = 0; at < escaped.size();) {
    uint32_t codePoint = 0;
    const size_t length = ValidSequenceAt(escaped, at, &codePoint);
    if (length != 0 && IsEscape(codePoint)) {
      out += static_cast<char>(codePoint - kEscapeBase);
      at += length;
    } else {
      // Bytes that are no valid sequence pass through one at a time, so the loop always advances.
      const size_t count = length != 0 ? length : 1;
      out.append(escaped, at, count);
      at += count;
    }
  }
  return out;
}

std::string DumpJson(const nlohmann::ordered_json& report) {
  // Works on a copy, so the caller's report keeps its original bytes.
  nlohmann::ordered_json escaped = report;
  EscapeAll(&escaped);
  // Strict: after the escaping above an invalid string is a fault of zninfo's.
  return escaped.dump(2) + "\n";
}

}  // namespace zn::zninfo
