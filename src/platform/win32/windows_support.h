// windows_support.h - the one internal header that includes <windows.h>.
//
// Only the Win32 backend (and the DLL's entry point) includes it; the
// portable code sees the Windows API solely through platform.h.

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

#include "platform/platform.h"

namespace zn::platform {

inline HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
inline FileHandle FromHandle(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

}  // namespace zn::platform

#endif  // ZNUTILS_PLATFORM_WIN32_WINDOWS_SUPPORT_H
