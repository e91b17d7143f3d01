// fuzz_settings.cpp - the settings parser and the configuration rules over
// arbitrary bytes.
//
// Whatever the file holds (NUL bytes, huge lines, lone CRs, no LF at all),
// parsing must stay inside its input, every key must come out trimmed and
// non-empty, and the configuration must only ever hold the values the rules
// allow, with the reserved stretches untouched.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fake/fake_platform.h"
#include "module/attach.h"
#include "settings/config.h"
#include "settings/settings_file.h"

namespace {

bool IsTrimmedEdge(char c) { return c == ' ' || c == '\t'; }
bool IsTrailingJunk(char c) { return IsTrimmedEdge(c) || c == '\r' || c == '\n'; }

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The start-up notices would flood the fuzzer's output.
  if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file text as the reader hands it over: its bytes followed by a NUL.
  std::string text(reinterpret_cast<const char*>(data), size);

  zn::settings::SettingsMap map;
  zn::settings::ParseSettings(text.c_str(), &map);
  for (const auto& [key, value] : map) {
    Check(!key.empty(), "empty key");
    Check(!IsTrimmedEdge(key.front()) && !IsTrailingJunk(key.back()), "key not trimmed");
    Check(key.find('\n') == std::string::npos, "key spans lines");
    Check(value.find('\n') == std::string::npos, "value spans lines");
    Check(value.empty() || (!IsTrimmedEdge(value.front()) && !IsTrailingJunk(value.back())),
          "value not trimmed");
    Check(key.find('\0') == std::string::npos, "NUL inside a key");
  }

  // The per-line parser, walked as a tool would, sees the same lines.
  size_t lines = 0;
  zn::settings::ParsedLine line;
  for (const char* next = text.c_str()[0] == '\0' ? nullptr : text.c_str(); next != nullptr;) {
    const char* after = zn::settings::ParseLine(next, &line);
    Check(after == nullptr || (after > next && after <= text.c_str() + strlen(text.c_str())),
          "line parser went backwards or past the text");
    next = after;
    ++lines;
  }
  Check(lines <= size + 1, "more lines than bytes");

  zn::fake::ScopedFakePlatform platform;
  zn::settings::ClearConfig();
  zn::module::ApplySettings(map);
  const ZnConfig& config = zn::settings::CurrentConfig();
  Check(config.traceLevel >= TRACE_NONE && config.traceLevel <= TRACE_ALL, "trace level range");
  Check(config.console <= 1 && config.fps <= 1 && config.disableFenceSync <= 1, "flag range");
  Check(config.gpuVersion >= 0 && config.gpuVersion <= 2, "gpu version range");
  for (uint8_t byte : config.reserved1) Check(byte == 0, "reserved bytes written");
  return 0;
}
