// crt_sections.cpp - the module's initialiser tables and its atexit.
//
// atexit keeps a table of the module's own (the UCRT's onexit table
// functions), as Visual C++'s static runtime does for a DLL: a DLL's static
// objects are destroyed when the DLL is unloaded, before its code goes away,
// not when the process ends. A program runs the same table from exit().

#include "crt_sections.h"

extern "C" {

#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)

__declspec(allocate(".CRT$XIA")) ZnInitFunctionWithResult zn_xi_a[] = {nullptr};
__declspec(allocate(".CRT$XIZ")) ZnInitFunctionWithResult zn_xi_z[] = {nullptr};
__declspec(allocate(".CRT$XCA")) ZnInitFunction zn_xc_a[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) ZnInitFunction zn_xc_z[] = {nullptr};

typedef int(__cdecl* ZnOnExitFunction)(void);
struct ZnOnExitTable {
  ZnOnExitFunction* first;
  ZnOnExitFunction* last;
  ZnOnExitFunction* end;
};
__declspec(dllimport) int __cdecl _initialize_onexit_table(ZnOnExitTable* table);
__declspec(dllimport) int __cdecl _register_onexit_function(ZnOnExitTable* table,
                                                            ZnOnExitFunction function);
__declspec(dllimport) int __cdecl _execute_onexit_table(ZnOnExitTable* table);

}  // extern "C"

namespace {

// Set up by InitialiseExitTable before the module's first initialiser, so
// that atexit, which user code may call from several threads at once, only
// ever registers (the UCRT's registration takes its own lock).
ZnOnExitTable g_exitTable;

}  // namespace

extern "C" int __cdecl atexit(void(__cdecl* function)(void)) {
  // The table's entries return int; atexit's do not, and the result of an
  // exit-time function is never looked at.
  return _register_onexit_function(&g_exitTable, reinterpret_cast<ZnOnExitFunction>(function));
}

namespace zn_startup {

bool InitialiseExitTable() { return _initialize_onexit_table(&g_exitTable) == 0; }

bool RunInitialisers() {
  if (_initterm_e(zn_xi_a, zn_xi_z) != 0) return false;
  _initterm(zn_xc_a, zn_xc_z);
  return true;
}

// The UCRT empties the table as it runs it, so a second run does nothing.
void RunExitTable() { _execute_onexit_table(&g_exitTable); }

}  // namespace zn_startup
