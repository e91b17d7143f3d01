// windows.h - Wine's, with the structured-exception names (GetExceptionCode
// and the like) that the SDK's <excpt.h> gives <windows.h>: Wine's gives
// them only to its own builds. They name the compiler's intrinsics.

#include_next <windows.h>

#ifndef GetExceptionCode
#define GetExceptionCode _exception_code
#define GetExceptionInformation (struct _EXCEPTION_POINTERS*)_exception_info
#define AbnormalTermination _abnormal_termination
#endif
