// adapter_text.cpp - reading the OpenGL driver's texts.
//
// The version parse and the vendor classification, kept free of state so
// that they can be tested (and fuzzed) on their own. Both work on plain
// bytes: white space and letter case are those of the C locale whatever
// locale the host process has set, since drivers answer ASCII texts.

#include <string.h>

#include "hostinfo/hostinfo.h"

namespace zn::hostinfo {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t ParseDecimal(const char* text, const char** end) {
  const char* cursor = text;
  while (IsSpace(*cursor)) ++cursor;
  const bool negative = *cursor == '-';
  if (*cursor == '-' || *cursor == '+') ++cursor;
  if (!IsDigit(*cursor)) {
    if (end != nullptr) *end = text;
    return 0;
  }
  // The magnitude stops growing once past the range, so no digit count can
  // overflow it; the rest of the digits are still consumed, as strtol does.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
  int64_t magnitude = 0;
  for (; IsDigit(*cursor); ++cursor) {
    if (magnitude <= limit) magnitude = magnitude * 10 + (*cursor - '0');
  }
  if (magnitude > limit) magnitude = limit;
  if (end != nullptr) *end = cursor;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

GLVersion ParseGLVersion(const char* text) {
  GLVersion version;
  const char* end = text;
  version.major = ParseDecimal(text, &end);
  if (end != text && *end != '\0') version.minor = ParseDecimal(end + 1, nullptr);
  return version;
}

eGraphCardType ClassifyVendor(const char* vendor) {
  char lower[kTextBufferSize] = {};
  // The stored vendor text always fits; the bound only matters to callers
  // that hand in a longer text, which is judged by its first 1023 bytes.
  for (int i = 0; i < kTextBufferSize - 1 && vendor[i] != '\0'; ++i) {
    const char c = vendor[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (strncmp(lower, "intel", 5) == 0) return GRAPH_CARD_INTEL;
  if (strstr(lower, "nvidia") != nullptr) return GRAPH_CARD_NVIDIA;
  if (strncmp(lower, "ati ", 4) == 0) return GRAPH_CARD_AMD;
  if (strncmp(lower, "amd ", 4) == 0) return GRAPH_CARD_AMD;
  return GRAPH_CARD_UNKNOWN;
}

}  // namespace zn::hostinfo
