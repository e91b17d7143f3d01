// settings_template.h - the commented settings file that "zninfo init" writes.

#ifndef ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_TEMPLATE_H
#define ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_TEMPLATE_H

#include <string>

namespace zn::zninfo {

// The settings file that "init" writes: every known key, each commented out
// with what it does, so that logging is off until a line is uncommented or
// set. Lines end in `lineEnd`.
std::string InitialSettingsText(const std::string& lineEnd);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_SETTINGS_SETTINGS_TEMPLATE_H
