// fuzz_hostinfo.cpp - the OpenGL version parser and the vendor classification
// over arbitrary driver texts, and the stored copies of those texts.
//
// The version parser is checked against strtol itself (clamped to 32 bits),
// the classification against a plain restatement of its order, and the
// stored texts must always be NUL-terminated within their 1024 bytes and be
// the start of what was given. Tick conversion is checked against 128-bit
// arithmetic.

#include <ctype.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fake/fake_platform.h"
#include "hostinfo/hostinfo.h"
#include "settings/config.h"
#include "znutils.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

int32_t Clamp(long value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void CheckVersion(const char* text) {
  char* end = nullptr;
  const int32_t major = Clamp(strtol(text, &end, 10));
  int32_t minor = 0;
  if (end != text && *end != '\0') minor = Clamp(strtol(end + 1, nullptr, 10));
  const zn::hostinfo::GLVersion parsed = zn::hostinfo::ParseGLVersion(text);
  Check(parsed.major == major && parsed.minor == minor, "version differs from strtol");
}

void CheckVendor(const char* text) {
  // Classification sees what a vendor buffer can hold: 1023 characters.
  std::string lower = std::string(text).substr(0, 1023);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  eGraphCardType expected = GRAPH_CARD_UNKNOWN;
  if (lower.rfind("intel", 0) == 0)
    expected = GRAPH_CARD_INTEL;
  else if (lower.find("nvidia") != std::string::npos)
    expected = GRAPH_CARD_NVIDIA;
  else if (lower.rfind("ati ", 0) == 0 || lower.rfind("amd ", 0) == 0)
    expected = GRAPH_CARD_AMD;
  Check(zn::hostinfo::ClassifyVendor(text) == expected, "vendor class");
}

void CheckStored(const char* stored, const std::string& given) {
  Check(memchr(stored, '\0', 1024) != nullptr, "stored text not terminated");
  const size_t length = strlen(stored);
  Check(length == (given.size() < 1023 ? given.size() : 1023), "stored length");
  Check(memcmp(stored, given.data(), length) == 0, "stored bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  CheckVersion(text.c_str());
  CheckVendor(text.c_str());

  // The exports, with logging off so that the version's log line stops at
  // the trace-level gate.
  zn::fake::ScopedFakePlatform platform;
  zn::settings::ClearConfig();
  zn::hostinfo::ResetForTesting();
  const std::string longer = text + text + text;  // also past the 1023-character cut
  znSetRawGraphicsCardInfo(text.c_str(), longer.c_str(), longer.c_str());
  CheckStored(znGetRawVendor(), text);
  CheckStored(znGetRawRenderer(), longer);
  CheckStored(znGetRawVersion(), longer);
  int32_t major = -7, minor = -7;
  znGetDesktopGLVersion(&major, &minor);
  const zn::hostinfo::GLVersion parsed = zn::hostinfo::ParseGLVersion(longer.c_str());
  Check(major == parsed.major && minor == parsed.minor, "stored version");
  const eGraphCardType type = znGetGraphicsCardType();
  Check(text.empty() ? type == GRAPH_CARD_UNKNOWN
                     : type == zn::hostinfo::ClassifyVendor(text.c_str()),
        "detected class");

  if (size >= 16) {
    uint64_t ticks, frequency;
    memcpy(&ticks, data, 8);
    memcpy(&frequency, data + 8, 8);
    const uint32_t expected =
        frequency == 0
            ? 0
            : static_cast<uint32_t>(static_cast<unsigned __int128>(ticks) * 1000 / frequency);
    Check(zn::hostinfo::TicksToMilliseconds(ticks, frequency) == expected, "tick conversion");
  }
  return 0;
}
