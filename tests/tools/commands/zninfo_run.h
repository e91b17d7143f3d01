// zninfo_run.h - zninfo run in a process of its own for the command tests,
// its standard output read back either as it came or as text with LF line
// ends.
//
// The two readers differ on purpose, and a test keeps the one it was written
// with: raw_output parses the whole output as one JSON object and runs zninfo
// in the test's own environment; lf_output drops the CR of each CR LF (text
// mode on Windows), finds the JSON object in the output, and runs zninfo
// without an instance index unless told otherwise.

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

namespace lf_output {

using Json = nlohmann::json;

struct ZninfoResult {
  int exitCode;
  std::string output;
};

// Text output with LF line ends; standard output in text mode on Windows
// writes CR LF.
inline ZninfoResult Zninfo(const TestHome& home, const std::vector<std::string>& args,
                           const Environment& environment = kNoIndex) {
  const ProbeResult result = home.RunProgram("zninfo", args, environment);
  std::string output;
  for (size_t i = 0; i < result.output.size(); ++i)
    if (!(result.output[i] == '\r' && i + 1 < result.output.size() && result.output[i + 1] == '\n'))
      output += result.output[i];
  return {result.exitCode, output};
}

// The JSON object in zninfo's output (the library may print a notice first).
inline Json JsonOf(const ZninfoResult& run) {
  const size_t start = run.output.find('{');
  return start == std::string::npos ? Json()
                                    : Json::parse(run.output.substr(start), nullptr, false);
}

// The whole standard output as one JSON object, or null when it is not one.
inline Json OnlyJsonOf(const ZninfoResult& run) {
  const Json json = Json::parse(run.output, nullptr, false);
  return json.is_object() ? json : Json();
}

}  // namespace lf_output

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_TOOLS_COMMANDS_ZNINFO_RUN_H
