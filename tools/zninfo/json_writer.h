// json_writer.h - the small JSON writer behind zninfo's --json output.
//
// zninfo's output is read by scripts and by support people's tools, so it is
// written in one stable shape: members in a fixed order, two-space indents.
// Texts from settings files and drivers are 8-bit and need not be UTF-8; a
// byte that is not part of valid UTF-8 is written as \u00XX (its Latin-1
// reading), so the output is always valid JSON.

#ifndef ZNUTILS_TOOLS_ZNINFO_JSON_WRITER_H
#define ZNUTILS_TOOLS_ZNINFO_JSON_WRITER_H

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace zn::zninfo {

class JsonWriter {
 public:
  explicit JsonWriter(std::string* out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);

  void String(std::string_view text);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();

  void Field(std::string_view key, std::string_view text) { Key(key), String(text); }
  void Field(std::string_view key, const char* text) { Key(key), String(text); }
  void Field(std::string_view key, const std::string& text) { Key(key), String(text); }
  void Field(std::string_view key, int64_t value) { Key(key), Int(value); }
  void Field(std::string_view key, int32_t value) { Key(key), Int(value); }
  void Field(std::string_view key, uint32_t value) { Key(key), Int(value); }
  void Field(std::string_view key, uint64_t value) { Key(key), Int(static_cast<int64_t>(value)); }
  void Field(std::string_view key, bool value) { Key(key), Bool(value); }

 private:
  void BeforeValue();
  void Close(char bracket);

  std::string* out_;
  std::vector<bool> hasMembers_;  // one entry per open object or array
  bool afterKey_ = false;
};

// `text` as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_JSON_WRITER_H
