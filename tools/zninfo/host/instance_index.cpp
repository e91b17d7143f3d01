// instance_index.cpp - the instance zninfo shows, and the one it logs under.
//
// The same on every system: only reading "zn_index" (ReadIndexVariable) is
// the host's own.

#include <string>

#include "zninfo/host/host.h"

namespace zn::zninfo {

IndexValue CallersInstanceIndex(std::string* value) {
  static std::string caller;
  static const IndexValue state = ReadIndexVariable(&caller);
  *value = caller;
  return state;
}

std::string OwnInstanceIndex() {
  std::string caller;
  if (CallersInstanceIndex(&caller) != IndexValue::kSet) return "zninfo";
  // In any letter case: Windows names gpu-ZNINFO.txt and gpu-zninfo.txt alike.
  for (char& c : caller) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return caller == "zninfo" ? "zninfo-own" : "zninfo";
}

}  // namespace zn::zninfo
