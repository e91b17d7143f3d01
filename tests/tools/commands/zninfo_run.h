// zninfo_run.h - zninfo run in a process of its own for the command tests,
// its standard output read back as it came: raw_output parses the whole
// output as one JSON object and runs zninfo in the test's own environment.

#ifndef ZNUTILS_TESTS_TOOLS_COMMANDS_ZNINFO_RUN_H
#define ZNUTILS_TESTS_TOOLS_COMMANDS_ZNINFO_RUN_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"

namespace zn::test {

// An unset variable: the harness removes a variable given an empty value.
inline const Environment kNoIndex = {{"zn_index", ""}};

inline bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

namespace raw_output {

using nlohmann::json;

struct ZninfoRun {
  int exitCode;
  std::string output;
  json report;  // discarded (is_discarded()) unless the output is one JSON object
  // The value at a JSON pointer ("/log/index/used"), null when missing.
  const json& operator[](const char* pointer) const {
    static const json kMissing;
    const json::json_pointer at(pointer);
    return report.is_object() && report.contains(at) ? report.at(at) : kMissing;
  }
};

inline ZninfoRun Zninfo(const TestHome& home, const std::vector<std::string>& args,
                        const Environment& environment = {}) {
  const ProbeResult result = home.RunProgram("zninfo", args, environment);
  return {result.exitCode, result.output, json::parse(result.output, nullptr, false)};
}

}  // namespace raw_output

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_TOOLS_COMMANDS_ZNINFO_RUN_H
