// exe_startup.cpp - what every program's entry point does before its main
// function and after it.
//
// As Visual C++'s start-up code: sets the stack cookie, the UCRT's program
// state (the program's kind, its arguments and environment, narrow or
// wide) and the module's exit-time table up, installs the filter that ends
// an uncaught C++ exception in std::terminate and runs the module's
// initialisers; the entry point (main_startup.cpp and its three siblings,
// each in an object of its own, so that a program links only the one for
// the main function it defines) then calls that function and ends through
// exit(), which runs the UCRT's exit-time functions, the module's own among
// them.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "crt_sections.h"
#include "exe_startup.h"

extern "C" {
__declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
__declspec(dllimport) int __cdecl _configure_wide_argv(int mode);
__declspec(dllimport) int __cdecl _initialize_narrow_environment(void);
__declspec(dllimport) int __cdecl _initialize_wide_environment(void);
__declspec(dllimport) void __cdecl _set_app_type(int type);
__declspec(dllimport) int __cdecl _crt_atexit(void(__cdecl* function)(void));
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int status);
__declspec(dllimport) __declspec(noreturn) void __cdecl terminate(void) noexcept;
__declspec(dllimport) void** __cdecl __current_exception(void);
__declspec(dllimport) void** __cdecl __current_exception_context(void);
void __cdecl __security_init_cookie(void);
}

namespace {

void __cdecl RunModuleExitTable(void) { zn_startup::RunExitTable(); }

// What the compiler's throw raises: the code "msc" and, as the first of
// its four parameters, one of the magic numbers of the exception records'
// versions.
constexpr DWORD kCppException = 0xE06D7363;
bool IsCppException(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode != kCppException || record.NumberParameters != 4) return false;
  switch (record.ExceptionInformation[0]) {
    case 0x19930520:
    case 0x19930521:
    case 0x19930522:
    case 0x01994000:
      return true;
    default:
      return false;
  }
}

// A C++ exception that no handler caught ends in std::terminate, which
// calls the program's terminate handler; std::current_exception() there
// sees the exception. Anything else goes on to the system's handling.
LONG WINAPI UnhandledExceptionFilterOfModule(EXCEPTION_POINTERS* pointers) {
  if (IsCppException(*pointers->ExceptionRecord)) {
    *__current_exception() = pointers->ExceptionRecord;
    *__current_exception_context() = pointers->ContextRecord;
    terminate();
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

namespace zn_startup {

void StartProgram(ProgramKind kind, TextWidth width) {
  __security_init_cookie();
  constexpr int kConsoleApp = 1;
  constexpr int kGuiApp = 2;
  constexpr int kArgvExpanded = 1;
  _set_app_type(kind == ProgramKind::kConsole ? kConsoleApp : kGuiApp);
  if (width == TextWidth::kNarrow) {
    _configure_narrow_argv(kArgvExpanded);
    _initialize_narrow_environment();
  } else {
    _configure_wide_argv(kArgvExpanded);
    _initialize_wide_environment();
  }
  if (!InitialiseExitTable()) __fastfail(FAST_FAIL_INVALID_ARG);
  SetUnhandledExceptionFilter(UnhandledExceptionFilterOfModule);
  // Registered before the initialisers run, so that the objects they
  // construct are destroyed before the UCRT's own exit-time work.
  _crt_atexit(RunModuleExitTable);
  if (!RunInitialisers()) exit(255);
}

int ShowWindowMode() {
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

}  // namespace zn_startup
