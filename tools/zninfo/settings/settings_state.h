// settings_state.h - what the library makes of its settings file: absent, read, or present but not
// read.
//
// The library reads its settings file silently and ignores one that it
// cannot use, so support people see every setting off and no reason. This
// works out, the way the library reads the file, which of the states the
// file is in and why, and checks what the library reads line by line
// (settings_check.h). Both "zninfo" and "zninfo check" report it, with the
// same exit status.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_STATE_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_STATE_H

#include <stdint.h>

#include <string>

#include "zninfo/output/output.h"
#include "zninfo/settings/settings_check.h"

namespace zn::zninfo {

enum class SettingsState {
  kAbsent,  // nothing has the file's name: every setting is off
  kRead,    // the library reads it
  kNotRead  // something has the name, but the library reads nothing from it
};

// kNotAFile: a FIFO, a socket or a device (or a link to one), which the
// library never opens.
enum class NotReadReason { kNone, kFolder, kNotAFile, kUnreadable, kTooLarge, kUtf16 };

enum class Utf16Kind { kNone, kLittleEndian, kBigEndian };

struct SettingsAnalysis {
  std::string path;
  SettingsState state = SettingsState::kAbsent;
  NotReadReason reason = NotReadReason::kNone;
  std::string why;  // for kNotRead: the sentence a person reads
  bool sizeKnown = false;
  uint64_t size = 0;
  Utf16Kind utf16 = Utf16Kind::kNone;
  bool utf16ByteOrderMark = false;
  CheckReport check;  // for kRead: every line
};

// Whether `bytes` are UTF-16, and of which byte order; `byteOrderMark` says
// whether they begin with one.
Utf16Kind DetectUtf16(const std::string& bytes, bool* byteOrderMark);

// The analysis of a file's bytes as the library reads them (path and the
// file system's states aside).
SettingsAnalysis AnalyzeSettingsBytes(const std::string& bytes);

// The file at `path` (UTF-8), read as the library reads it.
SettingsAnalysis InspectSettingsFile(const std::string& path);

// 0 read cleanly or absent, 1 read with warnings, 2 present but not read.
int ExitStatusOf(const SettingsAnalysis& analysis);

// "absent", "read", "not-read"; "folder", "unreadable", "too-large", "utf-16".
const char* StateName(SettingsState state);
const char* ReasonName(NotReadReason reason);

// The state as JSON members: state, reason, why, size, warningCount; with
// `lines`, also the warnings about the whole file, every line and the
// outcome at the next load.
void AddSettingsJson(const SettingsAnalysis& analysis, bool lines, Json* out);

// The state as one phrase for the status: "read, 12 bytes, 1 warning".
std::string SettingsStateText(const Json& settingsFile);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_STATE_H
