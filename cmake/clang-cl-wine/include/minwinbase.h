// minwinbase.h - the part of <winbase.h> that declares the kernel's basic
// records (CRITICAL_SECTION among them); Wine's headers (before Wine 9)
// have it only inside <winbase.h>, which stands in for it, after what
// <windows.h> reads before it.

#ifndef ZN_SHIM_MINWINBASE_H
#define ZN_SHIM_MINWINBASE_H
#include <minwindef.h>

#include <winbase.h>
#endif
