// redact.h - "zninfo report --redact": the report without the names that
// tell who sent it, so that a customer can attach it to a public ticket.
//
// The user's name, the machine's name and the profile folder are replaced
// by "<user>", "<machine>" and "<profile>" in every form the machine itself
// writes them in: as the system gives them, in its short forms (the
// profile's 8.3 path, the DNS host name beside the NetBIOS one), the parts
// of a name with a space and those parts joined by '.', '_', '-' or '+',
// the bytes of the ANSI and OEM code pages, and spelled as URL (%C3%BC),
// JSON (\u00fc), byte (\xFC) or HTML (&#252;) escapes. Letters match in any
// case by Unicode's simple case folding (for Latin, Greek, Cyrillic and
// Armenian, redact_characters.cpp); a name is replaced where it stands as a word of its own, so
// that a user "ana" leaves "banana".
//
// The report is redacted as a whole after every part is in, in each form it
// is written: every string of the JSON (so that its structure stays), the
// text as it is printed, and the page between its tags.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_REDACT_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_REDACT_H

#include <string>
#include <vector>

#include "zninfo/machine/machine_facts.h"
#include "zninfo/output/output.h"

namespace zn::zninfo {

// The names to take out, each with its placeholder, in the order in which a
// match of the same length wins (the profile, the machine, the user).
struct Redaction {
  struct Name {
    std::string text;
    std::string placeholder;
    // The bytes of a legacy code page, compared byte for byte; else UTF-8,
    // compared by folded characters.
    bool bytes = false;
  };
  std::vector<Name> names;
};
Redaction RedactionFor(const Identity& who);

// `text` with every name replaced; where two names match at one place, the
// longer match wins. A placeholder already in the text stays as it is, so a
// text can be redacted again.
std::string Redact(const std::string& text, const Redaction& redaction);
// A page: the text between its tags, with the placeholders escaped as markup.
std::string RedactHtml(const std::string& page, const Redaction& redaction);
// Every string of `value`, at any depth; the members' names stay.
Json Redacted(const Json& value, const Redaction& redaction);

// A whole report redacted for `who`, its headline saying so.
void RedactReport(const Identity& who, Json* report);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_REDACT_H
