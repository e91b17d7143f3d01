// text_win32.h - UTF-8 and UTF-16 for zninfo's Windows files, and the
// system's words for an error. Defined in host_win32.cpp.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_TEXT_WIN32_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_TEXT_WIN32_H

#include <windows.h>

#include <stddef.h>

#include <string>

namespace zn::zninfo {

std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text, size_t length);

// The system's message for `error` without its line end and full stop,
// followed by " (error N)".
std::string SystemMessage(DWORD error);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_TEXT_WIN32_H
