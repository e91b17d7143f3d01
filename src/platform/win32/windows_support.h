// windows_support.h - the one internal header that includes <windows.h>.
//
// Only the Win32 backend includes it; the portable code sees the Windows API
// solely through platform.h.

#ifndef ZNUTILS_PLATFORM_WIN32_WINDOWS_SUPPORT_H
#define ZNUTILS_PLATFORM_WIN32_WINDOWS_SUPPORT_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shlobj.h>

// Wine's headers also declare a console call of Wine's own under the name
// the platform layer uses for its console.
#undef OpenConsole

#include <string>

#include "platform/platform.h"

namespace zn::platform {

inline HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
inline FileHandle FromHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// For the files that zninfo edits and reads (platform_win32.cpp): UTF-8 to
// UTF-16 of any length, empty when the text is not UTF-8; and a failure with
// the system's code and words in `error` (false, for `return Fail(...)`).
std::wstring ReplacementPathToWide(const char* path);
bool FailWith(DWORD code, FileError* error);
bool Fail(FileError* error);

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_WIN32_WINDOWS_SUPPORT_H
