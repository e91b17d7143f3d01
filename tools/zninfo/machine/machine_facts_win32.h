// machine_facts_win32.h - what the Windows halves of the machine's facts
// share: the helpers that more than one of them calls, and each concept's
// query, which machine_facts_win32.cpp puts behind MachineQuery. Included only
// by the machine folder's *_win32.cpp files.

#ifndef ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_WIN32_H
#define ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_WIN32_H

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "zninfo/host/text_win32.h"
#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {

// A NUL-terminated text of the system's (text_win32.h has the counted one).
std::string Narrow(const wchar_t* text);

std::string Hex(uint32_t value);

// `text` in the ANSI and the OEM code page, each as it is, in capitals and
// in small letters (identity_win32.cpp), for --redact.
std::vector<std::string> CodePageForms(const std::wstring& text);

template <typename Function>
Function ProcedureOf(HMODULE module, const char* name) {
  return module == nullptr
             ? nullptr
             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A module loaded for a query, freed when the query is done.
struct LoadedModule {
  HMODULE module;
  DWORD error;
  explicit LoadedModule(const wchar_t* name)
      : module(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)),
        error(module == nullptr ? GetLastError() : 0) {
    // Systems before the search flags existed refuse them.
    if (module == nullptr && error == ERROR_INVALID_PARAMETER) {
      module = LoadLibraryW(name);
      error = module == nullptr ? GetLastError() : 0;
    }
  }
  ~LoadedModule() {
    if (module != nullptr) FreeLibrary(module);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
};

// Wine's version where this is Wine (its ntdll has wine_get_version, which
// Windows' lacks); empty on Windows.
std::string WineVersion();

AdapterList DxgiAdapters();                                   // adapters_win32.cpp
DisplayList DesktopDisplays();                                // displays_win32.cpp
ProcessorMemoryLocale SystemDetails();                        // processor_memory_locale_win32.cpp
LibraryFileFacts SystemLibraryFile(const std::string& path);  // library_file_win32.cpp
Identity SystemIdentity();                                    // identity_win32.cpp

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_WIN32_H
