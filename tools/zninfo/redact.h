// redact.h - "zninfo report --redact": the report without the names that
// tell who sent it, so that a customer can attach it to a public ticket.
//
// The user's name, the machine's name and the profile folder are replaced
// by "<user>", "<machine>" and "<profile>" in every text of the report (its
// paths, the settings check, the log tail, the notices) before it is
// rendered, so the text, the JSON and the page all hold the same. Letters
// are matched in any case, as Windows names them; a name is replaced where
// it stands as a word of its own, so that a user "ana" leaves "banana".

#ifndef ZNUTILS_TOOLS_ZNINFO_REDACT_H
#define ZNUTILS_TOOLS_ZNINFO_REDACT_H

#include <string>
#include <utility>
#include <vector>

#include "zninfo/command.h"
#include "zninfo/machine_facts.h"

namespace zn::zninfo {

// What is replaced by what, longest first.
struct Redaction {
  std::vector<std::pair<std::string, std::string>> replacements;
};
Redaction RedactionFor(const Identity& who);

std::string Redact(const std::string& text, const Redaction& redaction);
// Every string of `value`, at any depth; the members' names stay.
Json Redacted(const Json& value, const Redaction& redaction);

// A whole report redacted for `who`, its headline saying so.
void RedactReport(const Identity& who, Json* report);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REDACT_H
