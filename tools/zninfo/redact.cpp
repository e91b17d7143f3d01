// redact.cpp - the report without the names that tell who sent it.

#include "zninfo/redact.h"

#include <algorithm>

namespace zn::zninfo {
namespace {

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchesAt(const std::string& text, size_t at, const std::string& name) {
  if (at + name.size() > text.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (Folded(text[at + i]) != Folded(name[i])) return false;
  // Part of a longer word ("ana" in "banana") is another word.
  if (IsWordByte(name.front()) && at > 0 && IsWordByte(text[at - 1])) return false;
  const size_t end = at + name.size();
  return !(IsWordByte(name.back()) && end < text.size() && IsWordByte(text[end]));
}

// A profile folder that is the root of a drive or of the file system is in
// every path, and says nothing about who has it.
bool IsRoot(const std::string& folder) {
  return folder.find_first_not_of("/\\") == std::string::npos ||
         (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':');
}

}  // namespace

Redaction RedactionFor(const Identity& who) {
  Redaction r;
  std::string profile = who.profileFolder;
  while (profile.size() > 1 && (profile.back() == '\\' || profile.back() == '/'))
    profile.pop_back();
  if (!profile.empty() && !IsRoot(profile)) r.replacements.emplace_back(profile, "<profile>");
  if (!who.machineName.empty()) r.replacements.emplace_back(who.machineName, "<machine>");
  if (!who.userName.empty()) r.replacements.emplace_back(who.userName, "<user>");
  // A name inside another ("ana" in "ana-pc") must not break the longer one.
  std::stable_sort(r.replacements.begin(), r.replacements.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return r;
}

std::string Redact(const std::string& text, const Redaction& redaction) {
  // One pass, so that a placeholder is never taken for a name.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [name, placeholder] : redaction.replacements) {
      if (!MatchesAt(text, i, name)) continue;
      out += placeholder;
      i += name.size();
      replaced = true;
      break;
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

Json Redacted(const Json& value, const Redaction& redaction) {
  if (value.is_string()) return Redact(value.get<std::string>(), redaction);
  if (value.is_array()) {
    Json list = Json::array();
    for (const Json& item : value) list.push_back(Redacted(item, redaction));
    return list;
  }
  if (value.is_object()) {
    Json object = Json::object();
    for (const auto& [key, item] : value.items()) object[key] = Redacted(item, redaction);
    return object;
  }
  return value;
}

void RedactReport(const Identity& who, Json* report) {
  *report = Redacted(*report, RedactionFor(who));
  Json& headline = (*report)["headline"];
  headline["redacted"] = true;
  headline["lines"].push_back(
      {{"text",
        "Redacted: the user's name, the machine's name and the profile folder read "
        "<user>, <machine> and <profile>"},
       {"warning", false}});
}

}  // namespace zn::zninfo
