// crt_sections.h - the initialiser tables and the module's exit-time table,
// shared by the DLL's and the program's entry points.
//
// The compiler puts a pointer to every dynamic initialiser of a module into
// the sections .CRT$XCx (C++ initialisers) and .CRT$XIx (C initialisers that
// may fail); the linker sorts the sections by name, so the two markers below
// bracket each table.

#ifndef ZN_CLANG_CL_WINE_CRT_SECTIONS_H
#define ZN_CLANG_CL_WINE_CRT_SECTIONS_H

extern "C" {
typedef void(__cdecl* ZnInitFunction)(void);
typedef int(__cdecl* ZnInitFunctionWithResult)(void);

__declspec(dllimport) void __cdecl _initterm(ZnInitFunction* first, ZnInitFunction* last);
__declspec(dllimport) int __cdecl _initterm_e(ZnInitFunctionWithResult* first,
                                              ZnInitFunctionWithResult* last);
}

namespace zn_startup {

// Readies the module's exit-time table; false when the UCRT could not.
bool InitialiseExitTable();

// Runs the module's C and C++ initialisers; false when a C initialiser failed.
bool RunInitialisers();

// Runs what atexit registered in this module, newest first; once, since the
// table is empty afterwards.
void RunExitTable();

}  // namespace zn_startup

#endif  // ZN_CLANG_CL_WINE_CRT_SECTIONS_H
