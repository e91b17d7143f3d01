// settings_fix.h - a settings file's encoding made one the library can read.
//
// Editors on Windows save text as UTF-16 (Notepad's "Unicode", PowerShell 5's
// ">") or put a UTF-8 byte-order mark in front of it; the library reads the
// bytes as they are, so it reads nothing from the first and takes the mark
// for part of the first key. The fix changes how the text is encoded, never
// what it says.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_FIX_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_FIX_H

#include <stddef.h>

#include <string>

#include "settings/settings_file.h"
#include "zninfo/settings/settings_edit.h"

namespace zn::zninfo {

// The largest file that FixEncoding takes: UTF-16 that may still become a
// file the library reads.
inline constexpr size_t kMaxFixableFileSize = 2 * settings::kMaxSettingsFileSize + 2;

// The file as the library can read it: without the UTF-8 byte-order mark
// that would be glued to its first key, or converted from UTF-16 to UTF-8.
// Every line, and every line end, stays as it was. A file that needs
// neither is kUnchanged.
Edit FixEncoding(const std::string& bytes);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_FIX_H
