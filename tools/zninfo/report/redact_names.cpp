// redact_names.cpp - the names that --redact takes out, in every form the
// machine writes them: short forms, parts, joined parts and code-page bytes.

#include "zninfo/report/redact.h"

#include <stddef.h>

#include <algorithm>

#include "zninfo/report/redact_characters.h"

namespace zn::zninfo {
namespace {

// A profile folder that is the root of a drive or of the file system is in
// every path, and says nothing about who has it.
bool IsRoot(const std::string& folder) {
  return folder.find_first_not_of("/\\") == std::string::npos ||
         (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':');
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

size_t CharacterCount(const std::string& text) { return Units(text, false).size(); }

std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

void Add(Redaction* r, const std::string& text, const char* placeholder, bool bytes = false) {
  if (text.empty()) return;
  // A legacy code page's ASCII form is the UTF-8 one.
  bytes = bytes && !IsAscii(text);
  for (const Redaction::Name& name : r->names)
    if (name.text == text && name.bytes == bytes) return;
  r->names.push_back({text, placeholder, bytes});
}

void AddFolder(Redaction* r, const std::string& folder, bool bytes) {
  const std::string f = WithoutTrailingSeparators(folder);
  if (!f.empty() && !IsRoot(f)) Add(r, f, "<profile>", bytes);
}

}  // namespace

Redaction RedactionFor(const Identity& who) {
  Redaction r;
  AddFolder(&r, who.profileFolder, false);
  AddFolder(&r, who.profileShortPath, false);
  for (const std::string& bytes : who.profileFolderBytes) AddFolder(&r, bytes, true);

  Add(&r, who.machineName, "<machine>");
  for (const std::string& name : who.machineNames) {
    Add(&r, name, "<machine>");
    Add(&r, name.substr(0, name.find('.')), "<machine>");  // the host of a DNS name
  }

  Add(&r, who.userName, "<user>");
  // "INGRID~1", the short name of the profile's own folder, is the user's.
  const std::string longFolder = LastComponent(WithoutTrailingSeparators(who.profileFolder));
  const std::string shortFolder = LastComponent(WithoutTrailingSeparators(who.profileShortPath));
  if (!shortFolder.empty() && shortFolder != longFolder) Add(&r, shortFolder, "<user>");
  // "ingrid maria" is also written "ingrid.maria@...", "ingrid_maria" and
  // "ingrid" alone; a part of one letter is left, as it is in most words.
  const std::vector<std::string> parts = Split(who.userName, " ._");
  if (parts.size() > 1) {
    for (const char* separator : {" ", ".", "_", "-", "+", ""}) {
      std::string joined = parts[0];
      for (size_t i = 1; i < parts.size(); ++i) joined += separator + parts[i];
      Add(&r, joined, "<user>");
    }
    for (const std::string& part : parts)
      if (CharacterCount(part) > 1) Add(&r, part, "<user>");
  }
  for (const std::string& bytes : who.userNameBytes) {
    Add(&r, bytes, "<user>", true);
    for (const std::string& part : Split(bytes, " "))
      if (part.size() > 1 && part != bytes) Add(&r, part, "<user>", true);
  }
  return r;
}

}  // namespace zn::zninfo
