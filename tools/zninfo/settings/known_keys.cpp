// known_keys.cpp - the settings keys that the library acts on, as zninfo explains them.

#include "zninfo/settings/known_keys.h"

#include <algorithm>
#include <vector>

#include "settings/settings_decode.h"

namespace zn::zninfo {
namespace {

using settings::kKeyConsole;
using settings::kKeyDisableFenceSync;
using settings::kKeyFps;
using settings::kKeyInfo;
using settings::kKeyPrintCall;
using settings::kKeyTraceAll;
using settings::kKeyTraceError;
using settings::kKeyVersion;

// Keeps one fixed table of settings keys and answers questions about it: an exact match, a match
// that ignores letter case, and the nearest key to a mistyped one. Each lookup walks the table
// from the top and returns a pointer into it, or null when nothing fits. The table lives as long
// as the program, so callers may keep these pointers and compare them to tell two keys apart.
const KnownKey kKeys[] = {
    {kKeyTraceAll, KeyKind::kTraceLevel, settings::TraceLevelOfKey(kKeyTraceAll),
     "turns full tracing on (TRACE_ALL)"},
    {kKeyPrintCall, KeyKind::kTraceLevel, settings::TraceLevelOfKey(kKeyPrintCall),
     "sets trace level 3 (TRACE_PRINT_CALL)"},
    {kKeyTraceError, KeyKind::kTraceLevel, settings::TraceLevelOfKey(kKeyTraceError),
     "sets trace level 2 (TRACE_ERROR)"},
    {kKeyInfo, KeyKind::kTraceLevel, settings::TraceLevelOfKey(kKeyInfo),
     "sets trace level 1 (TRACE_INFO)"},
    {kKeyFps, KeyKind::kSwitch, 0, "turns the fps switch on"},
    {kKeyConsole, KeyKind::kSwitch, 0,
     "opens a console at load; log lines go to it instead of the log file"},
    {kKeyVersion, KeyKind::kVersion, 0, "forces the GPU version (1 or 2)"},
    {kKeyDisableFenceSync, KeyKind::kSwitch, 0,
     "asks the rendering modules to do without fence synchronisation"},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const char* b) {
  const std::string other(b);
  // The sizes must be compared first: std::equal takes its length from a alone and would read past
  // the end of a shorter other.
  return a.size() == other.size() &&
         std::equal(a.begin(), a.end(), other.begin(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

// Edits (insert, delete, substitute, swap two neighbours) that turn a into b.
size_t TypingDistance(const std::string& a, const std::string& b) {
  // Each cell d[i][j] holds the cost of turning the first i characters of a into the first j of b,
  // so the answer is in the last cell.
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swapped pair costs one edit instead of two substitutions: "ifno" is one away from
      // "info".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

}  // namespace

const KnownKey* KnownKeysBegin() { return std::begin(kKeys); }
const KnownKey* KnownKeysEnd() { return std::end(kKeys); }

const KnownKey* FindKnownKey(const std::string& key) {
  for (const KnownKey& known : kKeys)
    if (key == known.name) return &known;
  return nullptr;
}

const KnownKey* FindKnownKeyIgnoringCase(const std::string& key) {
  for (const KnownKey& known : kKeys)
    if (EqualIgnoringCase(key, known.name)) return &known;
  return nullptr;
}

const KnownKey* NearestKnownKey(const std::string& key) {
  // A missing prefix is tried first because it costs four inserts, more than the limit below ever
  // allows: "version" would otherwise be too far from "gpu.version".
  if (const KnownKey* prefixed = FindKnownKeyIgnoringCase("gpu." + key)) return prefixed;
  // Two slips in a short key, three in a long one; more is another word.
  const size_t allowed = key.size() >= 12 ? 3 : 2;
  const KnownKey* nearest = nullptr;
  // Starting one above the limit makes the strict comparison below accept distances up to the
  // limit and no more; on a tie the earlier table entry stays.
  size_t best = allowed + 1;
  for (const KnownKey& known : kKeys) {
    const size_t distance = TypingDistance(key, known.name);
    if (distance < best) best = distance, nearest = &known;
  }
  return nearest;
}

std::string TraceLevelName(int32_t level) {
  switch (level) {
    case TRACE_NONE:
      return "TRACE_NONE";
    case TRACE_INFO:
      return "TRACE_INFO";
    case TRACE_ERROR:
      return "TRACE_ERROR";
    case TRACE_PRINT_CALL:
      return "TRACE_PRINT_CALL";
    case TRACE_ALL:
      return "TRACE_ALL";
    default:
      return "level " + std::to_string(level);
  }
}

}  // namespace zn::zninfo
