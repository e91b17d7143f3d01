// minwindef.h - the Windows SDK splits <windef.h> and <winnt.h> this way;
// Wine's headers (before Wine 9) have no such part, so the whole header
// stands in for it, read as <windows.h> reads it.

#ifndef ZN_SHIM_MINWINDEF_H
#define ZN_SHIM_MINWINDEF_H
// Read first, as <windows.h> reads them before <windef.h>: <windef.h>'s
// va_copy wrapper and the SIZE_MAX of <limits.h> (which, unlike the one of
// <stdint.h>, <windows.h> sees first) depend on it, so a client's macros
// are the same whichever it includes first.
#include <limits.h>
#include <stdarg.h>

#include <windef.h>
#endif
