// A stand-in for the system's msvcp140.dll that exports one of the
// functions the start-up code supplies, with an answer no system gives:
// the program beside it must get that answer.

#include <xfilesystem_abi.h>

extern "C" __std_code_page __stdcall __std_fs_code_page() noexcept { return __std_code_page{4242}; }
// By name: the header's declaration, without dllexport, comes first.
#pragma comment(linker, "/export:__std_fs_code_page")
