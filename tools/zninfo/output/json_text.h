// json_text.h - zninfo's JSON: texts of any bytes, written as valid JSON.
//
// Settings files, environment values and driver texts are 8-bit and need not
// be UTF-8, but JSON strings must be. Every string of a report is passed
// through EscapeBytes before it is written: valid UTF-8 stays as it is, and
// each byte that is not part of valid UTF-8 becomes the private-use character
// U+F700 plus the byte (0xFF becomes U+F7FF). A valid character in that range
// (U+F780..U+F7FF) is escaped byte by byte as well, so RecoverBytes always
// gives back the original bytes exactly.

#ifndef ZNUTILS_TOOLS_ZNINFO_OUTPUT_JSON_TEXT_H
#define ZNUTILS_TOOLS_ZNINFO_OUTPUT_JSON_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <nlohmann/json.hpp>

namespace zn::zninfo {

// Length of the valid UTF-8 sequence at `at` (shortest form, no surrogates,
// at most U+10FFFF), or 0 when the byte there does not start one; `at` must
// be inside `text`. `*codePoint` is set only when there is one. Also what
// --redact reads a text's characters with, so that both agree on what is
// UTF-8.
size_t ValidSequenceAt(const std::string& text, size_t at, uint32_t* codePoint);

// `bytes` as valid UTF-8, bytes that are not UTF-8 escaped as above.
std::string EscapeBytes(const std::string& bytes);

// The bytes that EscapeBytes was given.
std::string RecoverBytes(const std::string& escaped);

// The report as JSON text (two-space indents, members in the order they were
// added, a final newline), every string escaped with EscapeBytes first.
std::string DumpJson(const nlohmann::ordered_json& report);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_OUTPUT_JSON_TEXT_H
