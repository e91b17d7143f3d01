// settings_edit_common.h - what the key edits and the encoding fix share.
//
// Both refuse in the same words and keep a result within the size that the
// library reads; only settings_edit.cpp and settings_fix.cpp include this.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_EDIT_COMMON_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_EDIT_COMMON_H

#include <string>
#include <utility>

#include "settings/settings_file.h"
#include "zninfo/settings/settings_edit.h"

namespace zn::zninfo {

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

inline Edit Refused(std::string why) { return {EditStatus::kRefused, {}, std::move(why)}; }

// An edit that makes the file too large leaves the library reading nothing.
inline std::string TooLargeResultReason(const std::string& result) {
  if (result.size() <= settings::kMaxSettingsFileSize) return {};
  return "the file would be " + std::to_string(result.size()) +
         " bytes long, and the library ignores a settings file larger than " +
         std::to_string(settings::kMaxSettingsFileSize) + " bytes";
}

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_EDIT_COMMON_H
