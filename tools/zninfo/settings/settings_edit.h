// settings_edit.h - setting and unsetting a key the way a person would, but exactly.
//
// Support people tell end users to switch logging on; typing a key into
// debug.txt by hand is where it goes wrong (a typo, a value that does not
// mean "off", an editor that changes the line ends). These functions work on
// the file's bytes only, with the library's own line parser, and touch
// nothing but the lines of the key they are asked about: comments, other
// lines, their order and the line ends stay byte for byte, and removing a key
// that was added gives back the original file. Writing the result safely is
// settings_store.h's work; an Edit is also what the encoding fix
// (settings_fix.h) gives.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_EDIT_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_EDIT_H

#include <string>
#include <utility>
#include <vector>

namespace zn::zninfo {

enum class EditStatus {
  kChanged,    // `bytes` holds the new file
  kUnchanged,  // the file already says this; nothing to write
  kRefused     // `message` says why; the file must stay as it is
};

struct Edit {
  Edit() = default;
  Edit(EditStatus status_, std::string bytes_, std::string message_, std::vector<int> removed = {})
      : status(status_),
        bytes(std::move(bytes_)),
        message(std::move(message_)),
        removedLines(std::move(removed)) {}

  EditStatus status = EditStatus::kRefused;
  std::string bytes;              // the whole new file, for kChanged
  std::string message;            // what was done ("added line 7: gpu.trace_all"), or why not
  std::vector<int> removedLines;  // the lines (from 1) of the old file that are gone
};

// The line end a new line in this file gets: the file's own (CR LF when its
// first line ends so), else `fallback` for a file without any.
std::string LineEndOf(const std::string& bytes, const std::string& fallback);

// Adds `key = value` (or the key alone for an empty value) at the end of the
// file, or changes the value on every line that sets the key. An unknown key
// is refused, naming the nearest known one, unless `force`. The trace keys
// are one setting: setting one removes the lines of the others, which would
// outrank it or be outranked by it.
Edit SetSetting(const std::string& bytes, const std::string& key, const std::string& value,
                bool force, const std::string& fallbackLineEnd);

// Removes every line that sets `key`. An unknown key that no line sets is
// refused (it is most likely a typo of a known one) unless `force`; one that
// lines do set is removed, since that is what a typo warning asks for.
Edit UnsetSetting(const std::string& bytes, const std::string& key, bool force);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_EDIT_H
