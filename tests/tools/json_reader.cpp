// json_reader.cpp - reading zninfo's --json output in tests.

#include "json_reader.h"

#include <stdexcept>

namespace zn::test {
namespace {

// Recursive-descent parse of one JSON object into a flat map of path to text. ReadJson starts a
// Reader at the first brace; Value picks the parse by the next character, and Members and Elements
// call it back with a longer path. All share the cursor at_, which moves only forward. Errors are
// thrown as exceptions, which ReadJson turns into an invalid, empty result.
class Reader {
 public:
  Reader(const std::string& text, size_t at, std::map<std::string, std::string>* values)
      : text_(text), at_(at), values_(values) {}

  void Value(const std::string& path) {
    Skip();
    const char c = Peek();
    if (c == '{') return Members(path);
    if (c == '[') return Elements(path);
    // A repeated path overwrites the earlier value.
    if (c == '"') return (void)((*values_)[path] = String());
    const size_t start = at_;
    while (at_ < text_.size() && std::string(",}] \r\n\t").find(text_[at_]) == std::string::npos)
      ++at_;
    // Nothing was consumed, as when a comma is followed directly by a closing bracket, so a
    // trailing comma in an array is an error.
    if (start == at_) throw std::runtime_error("value expected");
    (*values_)[path] = text_.substr(start, at_ - start);
  }

  void End() {
    Skip();
    if (at_ != text_.size()) throw std::runtime_error("text after the object");
  }

 private:
  // The root path is empty, so top-level names get no leading dot.
  static std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
  }

  void Members(const std::string& path) {
    Expect('{');
    if (Skip(), Peek() == '}') return (void)++at_;
    for (;;) {
      Skip();
      const std::string name = String();
      Skip(), Expect(':');
      Value(Join(path, name));
      Skip();
      if (Peek() == '}') return (void)++at_;
      Expect(',');
    }
  }

  void Elements(const std::string& path) {
    Expect('[');
    size_t count = 0;
    if (Skip(), Peek() != ']') {
      for (;; ++count) {
        Value(Join(path, std::to_string(count)));
        Skip();
        if (Peek() == ']') break;
        Expect(',');
      }
      // The loop leaves at the last index, not the count: for [7,8] it breaks at 1, and this makes
      // it 2.
      ++count;
    }
    // Steps past the bracket for empty and filled arrays alike; an empty one still records "#" as
    // 0.
    ++at_;
    (*values_)[Join(path, "#")] = std::to_string(count);
  }

  std::string String() {
    Expect('"');
    std::string value;
    while (Peek() != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        c = text_[at_++];
        if (c == 'n')
          c = '\n';
        else if (c == 'r')
          c = '\r';
        else if (c == 't')
          c = '\t';
        else if (c == 'u') {
          const unsigned long code = std::stoul(text_.substr(at_, 4), nullptr, 16);
          if (code > 0xFF) throw std::runtime_error("zninfo escapes single bytes only");
          c = static_cast<char>(code);
          at_ += 4;
        }
      } else if (static_cast<unsigned char>(c) < 0x20) {
        throw std::runtime_error("raw control character in a string");
      }
      value += c;
    }
    ++at_;
    return value;
  }

  void Skip() {
    while (at_ < text_.size() && std::string(" \r\n\t").find(text_[at_]) != std::string::npos)
      ++at_;
  }
  char Peek() const {
    if (at_ >= text_.size()) throw std::runtime_error("unexpected end");
    return text_[at_];
  }
  void Expect(char c) {
    if (Peek() != c) throw std::runtime_error(std::string("expected ") + c);
    ++at_;
  }

  // Held by reference, so the text must outlive the Reader.
  const std::string& text_;
  size_t at_;
  std::map<std::string, std::string>* values_;
};

}  // namespace

std::string JsonFields::operator[](const std::string& path) const {
  const auto found = values.find(path);
  return found == values.end() ? "<missing " + path + ">" : found->second;
}

// An absent path or one that is not an array also gives 0, just like an empty array.
size_t JsonFields::Count(const std::string& arrayPath) const {
  const auto found = values.find(arrayPath + ".#");
  return found == values.end() ? 0 : std::stoul(found->second);
}

JsonFields ReadJson(const std::string& output) {
  JsonFields fields;
  const size_t start = output.find('{');
  if (start == std::string::npos) return fields;
  try {
    Reader reader(output, start, &fields.values);
    reader.Value("");
    reader.End();
    fields.valid = true;
  } catch (const std::exception&) {
    // Drops the fields stored before the error, so a partial parse is never seen.
    fields.values.clear();
  }
  return fields;
}

}  // namespace zn::test
