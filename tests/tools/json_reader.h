// json_reader.h - reading zninfo's --json output in tests.
//
// The object is flattened into dotted paths ("log.index.used",
// "lines.0.warnings.1.code") with scalar values as text: strings unescaped,
// numbers, true, false and null as written. Anything the library printed
// before the object (its load-time notices) is skipped.

#ifndef ZNUTILS_TESTS_TOOLS_JSON_READER_H
#define ZNUTILS_TESTS_TOOLS_JSON_READER_H

#include <map>
#include <string>

namespace zn::test {

struct JsonFields {
  bool valid = false;
  std::map<std::string, std::string> values;
  // The value at `path`, or "<missing PATH>".
  std::string operator[](const std::string& path) const;
  size_t Count(const std::string& arrayPath) const;  // elements of an array
};

JsonFields ReadJson(const std::string& output);

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_TOOLS_JSON_READER_H
