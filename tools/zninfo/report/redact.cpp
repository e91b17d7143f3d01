// redact.cpp - the names taken out of a text, a page and a report's JSON,
// each place read both as it stands and with its escapes read.

#include "zninfo/report/redact.h"

#include <stddef.h>
#include <string.h>

#include <algorithm>

#include "zninfo/report/redact_characters.h"

namespace zn::zninfo {
namespace {

// --- Matching -----------------------------------------------------------------

const char* const kPlaceholders[] = {"<user>", "<machine>", "<profile>"};

std::string HtmlPlaceholder(const std::string& placeholder) {
  return "&lt;" + placeholder.substr(1, placeholder.size() - 2) + "&gt;";
}

// The length of the placeholder that stands at `at`, or 0.
size_t PlaceholderAt(const std::string& text, size_t at) {
  for (const char* placeholder : kPlaceholders) {
    for (const std::string& form : {std::string(placeholder), HtmlPlaceholder(placeholder)})
      if (text.compare(at, form.size(), form) == 0) return form.size();
  }
  return 0;
}

struct Pattern {
  std::vector<uint32_t> folded;  // a UTF-8 name
  std::string bytes;             // a name in a legacy code page
  bool wordStart = false, wordEnd = false;
  const std::string* placeholder = nullptr;
};

std::vector<Pattern> Patterns(const Redaction& redaction) {
  std::vector<Pattern> patterns;
  for (const Redaction::Name& name : redaction.names) {
    if (name.text.empty()) continue;
    Pattern p;
    p.placeholder = &name.placeholder;
    uint32_t first = 0, last = 0;
    if (name.bytes) {
      p.bytes = name.text;
      first = FromWindows1252(static_cast<unsigned char>(name.text.front()));
      last = FromWindows1252(static_cast<unsigned char>(name.text.back()));
    } else {
      for (const Unit& unit : Units(name.text, false)) p.folded.push_back(Folded(unit.character));
      first = p.folded.front(), last = p.folded.back();
    }
    // Part of a longer word ("ana" in "banana") is another word, and a
    // path that starts at a separator is not the end of a longer path: root's
    // "/root" is not in "C:\users\root".
    p.wordStart = IsWordCharacter(first) || Folded(first) == '/';
    p.wordEnd = IsWordCharacter(last);
    patterns.push_back(std::move(p));
  }
  return patterns;
}

// A legacy code page's letters fold as the system's forms of the name say;
// only ASCII folds here.
bool Folds(char a, char b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return fold(a) == fold(b);
}

// Where the match of `p` at unit `i` ends in the text, or 0.
size_t MatchEnd(const std::string& text, const std::vector<Unit>& units, size_t i, const Pattern& p,
                bool escapes) {
  size_t after = 0, end = 0;  // the unit after the match, and where the match ends
  if (p.bytes.empty()) {
    const size_t count = p.folded.size();
    if (i + count > units.size()) return 0;
    for (size_t k = 0; k < count; ++k)
      if (Folded(units[i + k].character) != p.folded[k]) return 0;
    after = i + count;
    end = units[after - 1].end;
  } else {
    // Byte for byte, each as itself or escaped: "J\x81rgen" on the page.
    end = units[i].begin;
    for (size_t k = 0; k < p.bytes.size(); ++k) {
      if (end >= text.size()) return 0;
      const Byte b = ByteAt(text, end, escapes);
      if (!Folds(static_cast<char>(b.value), p.bytes[k])) return 0;
      end += b.length;
    }
    after = i;
    while (after < units.size() && units[after].begin < end) ++after;
    if (units[after - 1].end != end) return 0;  // ends inside a character, the text's last too
  }
  if (p.wordStart && i > 0 && IsWordCharacter(units[i - 1].character)) return 0;
  if (p.wordEnd && after < units.size() && IsWordCharacter(units[after].character)) return 0;
  return end;
}

// Each place is read both as it stands and with its escapes read, and the
// longer match wins: "C:\Users\xabi" is a path, not the byte \xAB, and
// "ingrid%20maria" is one name, not two parts.
std::string RedactText(const std::string& text, const Redaction& redaction, bool html) {
  const std::vector<Pattern> patterns = Patterns(redaction);
  if (patterns.empty()) return text;
  const std::vector<Unit> plain = Units(text, false), escaped = Units(text, true);
  std::string out;
  size_t copied = 0;
  size_t e = 0;  // the first escaped unit that does not start before plain[i]
  for (size_t i = 0; i < plain.size();) {
    const size_t at = plain[i].begin;
    while (e < escaped.size() && escaped[e].begin < at) ++e;
    size_t end = 0;
    const Pattern* best = nullptr;
    if (const size_t placeholder = PlaceholderAt(text, at)) {
      end = at + placeholder;  // stays as it is
    } else {
      const bool escapeHere = e < escaped.size() && escaped[e].begin == at;
      for (const Pattern& p : patterns) {
        // The longest match wins: "jean-luc" over a machine "JEAN".
        const size_t matched = MatchEnd(text, plain, i, p, false);
        if (matched > end) end = matched, best = &p;
        const size_t unescaped = escapeHere ? MatchEnd(text, escaped, e, p, true) : 0;
        if (unescaped > end) end = unescaped, best = &p;
      }
    }
    if (end == 0) {
      ++i;
      continue;
    }
    if (best != nullptr) {
      out.append(text, copied, at - copied);
      out += html ? HtmlPlaceholder(*best->placeholder) : *best->placeholder;
      copied = end;
    }
    while (i < plain.size() && plain[i].begin < end) ++i;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace

std::string Redact(const std::string& text, const Redaction& redaction) {
  return RedactText(text, redaction, false);
}

std::string RedactHtml(const std::string& page, const Redaction& redaction) {
  std::string out;
  size_t at = 0;
  while (at < page.size()) {
    const size_t tag = std::min(page.find('<', at), page.size());
    out += RedactText(page.substr(at, tag - at), redaction, true);
    if (tag == page.size()) break;
    // Tags, styles and scripts are the page's own.
    std::string close = ">";
    for (const char* element : {"style", "script"})
      if (page.compare(tag, 1 + strlen(element), std::string("<") + element) == 0)
        close = std::string("</") + element + ">";
    if (page.compare(tag, 4, "<!--") == 0) close = "-->";
    const size_t found = page.find(close, tag + 1);
    const size_t end = found == std::string::npos ? page.size() : found + close.size();
    out.append(page, tag, end - tag);
    at = end;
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
