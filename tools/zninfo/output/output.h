// output.h - what every command's report is made of: one JSON object, an
// exit status, and the pieces the text reports share.
//
// The commands (commands/command.h) build a Report; the concern folders
// build the parts of one. main.cpp writes it, as JSON with --json, else as
// text.

#ifndef ZNUTILS_TOOLS_ZNINFO_OUTPUT_OUTPUT_H
#define ZNUTILS_TOOLS_ZNINFO_OUTPUT_OUTPUT_H

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace zn::zninfo {

// Members keep the order in which a report adds them.
using Json = nlohmann::ordered_json;

// Exit statuses, alike for every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWarnings = 1;  // the settings file is read, with warnings
inline constexpr int kExitFailed = 2;    // not read, missing, no library, no context, bad usage

struct Redaction;  // report/redact.h

struct Report {
  Json json = Json::object();
  int exitStatus = kExitOk;
  // Set for a report that is to leave out who made it: applied to the JSON
  // or the text when it is written, after every part is in.
  std::shared_ptr<const Redaction> redaction;
};

// `text` with what a terminal would not show made visible: control
// characters and each byte that is no part of valid UTF-8 as \xNN (tab as
// \t), as the page writes them, and a UTF-8 byte-order mark as \xEF\xBB\xBF.
std::string Visible(const std::string& text);

// "  label              value\n", the rows of the text reports.
std::string Row(const char* label, const std::string& value);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_OUTPUT_OUTPUT_H
