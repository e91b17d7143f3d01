// attach.h - the library's load work.
//
// The entry point (entry_win32.cpp, entry_posix.cpp) calls AttachProcess
// once, on the loader's thread, after static initialisation has constructed
// g_znGlobal.

#ifndef ZNUTILS_MODULE_ATTACH_H
#define ZNUTILS_MODULE_ATTACH_H

#include "settings/settings_file.h"

namespace zn::module {

// Turns off thread notifications, clears the configuration record, reads the
// settings file and applies it. Never fails: without a readable settings
// file the configuration stays zero.
void AttachProcess(void* module);

// Sets trace level, fps, console, forced GPU version and the fence-sync
// switch from `map` (the whole record, every other byte zero), opening a
// console and printing the start-up notices where the settings ask for it.
void ApplySettings(const settings::SettingsMap& map);

}  // namespace zn::module

#endif  // ZNUTILS_MODULE_ATTACH_H
