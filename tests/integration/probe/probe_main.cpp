// probe_main.cpp - the probe's entry: runs the scenario named on the command line.

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "probe.h"

namespace zn::probe {
namespace {

std::map<std::string, ScenarioFn>& Scenarios() {
  static std::map<std::string, ScenarioFn> scenarios;
  return scenarios;
}

}  // namespace

ScenarioRegistration::ScenarioRegistration(const char* name, ScenarioFn run) {
  Scenarios()[name] = run;
}

void Print(const char* key, const std::string& value) {
  printf("%s=%s\n", key, value.c_str());
  fflush(stdout);
}

void Print(const char* key, long long value) { Print(key, std::to_string(value)); }

std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace zn::probe

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Byte-exact output from here on (the library's load-time notices were
  // printed before main, through the runtime's text mode).
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc < 2) {
    fprintf(stderr, "usage: zn_probe SCENARIO [ARGS...]\n");
    return 2;
  }
  auto& scenarios = zn::probe::Scenarios();
  auto found = scenarios.find(argv[1]);
  if (found == scenarios.end()) {
    fprintf(stderr, "zn_probe: no scenario '%s'\n", argv[1]);
    return 2;
  }
  return found->second(argc - 2, argv + 2);
}
