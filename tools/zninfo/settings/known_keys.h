// known_keys.h - the settings keys that the library acts on, as zninfo explains them.
//
// The names come from the library's own constants; this table adds what a
// person needs to read a settings file: what each key does, whether its value
// matters, and which known key a mistyped one was probably meant to be.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_KNOWN_KEYS_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_KNOWN_KEYS_H

#include <stdint.h>

#include <string>

namespace zn::zninfo {

enum class KeyKind {
  kTraceLevel,  // present or not; the highest trace key present sets the level
  kSwitch,      // present or not; the value is never looked at
  kVersion      // the one key whose value is read
};

struct KnownKey {
  const char* name;
  KeyKind kind;
  int32_t traceLevel;  // for kTraceLevel keys: the level the library gives it
  const char* effect;  // what the key does, as a phrase: "opens a console"
};

// The keys in the order the library applies them.
const KnownKey* KnownKeysBegin();
const KnownKey* KnownKeysEnd();

const KnownKey* FindKnownKey(const std::string& key);

// The known key that `key` matches when letter case is ignored.
const KnownKey* FindKnownKeyIgnoringCase(const std::string& key);

// The known key that `key` was most likely meant to be: a few typing slips
// away (missing, extra, wrong or swapped letters), or missing its "gpu."
// prefix. Null when none is close.
const KnownKey* NearestKnownKey(const std::string& key);

// "TRACE_ALL" for 4; "level N" for a value outside the named levels.
std::string TraceLevelName(int32_t level);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_KNOWN_KEYS_H
