// minwindef.h - the Windows SDK splits <windef.h> and <winnt.h> this way;
// Wine's headers (before Wine 9) have no such part, so the whole header
// stands in for it.

#ifndef ZN_SHIM_MINWINDEF_H
#define ZN_SHIM_MINWINDEF_H
#include <windef.h>
#endif
