// crtdbg.h - Wine's, with the report-file call and its constants, which a
// release build's header makes do-nothing macros as it does the others.

#include_next <crtdbg.h>

#ifndef ZN_SHIM_CRTDBG_H
#define ZN_SHIM_CRTDBG_H
typedef void* _HFILE;
#ifndef _CRTDBG_MODE_FILE
#define _CRTDBG_MODE_FILE 0x1
#define _CRTDBG_MODE_DEBUG 0x2
#define _CRTDBG_MODE_WNDW 0x4
#endif
#ifndef _CRTDBG_FILE_STDERR
#define _CRTDBG_FILE_STDERR ((_HFILE)(__int64)-5)
#endif
#if !defined(_DEBUG) && !defined(_CrtSetReportFile)
#define _CrtSetReportFile(t, f) ((_HFILE)0)
#endif
#endif  // ZN_SHIM_CRTDBG_H
