// processor_memory_locale_win32.cpp - the processor, the memory and the
// user's language settings on Windows.

#include <windows.h>

#include <string>

#include "zninfo/machine/machine_facts_win32.h"

namespace zn::zninfo {
namespace {

// Collects the processor, memory, code page and language facts into one record. A query that fails
// does not stop the ones after it; memory and language failures leave a reason beside their
// fields. A locale without a name comes back as an empty text, which is what the final check looks
// for.
std::string LocaleName(LCID locale) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  return LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) > 0 ? Narrow(name)
                                                                       : std::string();
}

}  // namespace

ProcessorMemoryLocale SystemDetails() {
  ProcessorMemoryLocale d;
  CpuBrand(&d.cpuBrand, &d.cpuWhy);
  d.logicalProcessors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  MEMORYSTATUSEX memory{};
  // GlobalMemoryStatusEx fails unless the structure's size is set beforehand.
  memory.dwLength = sizeof(memory);
  d.memoryKnown = GlobalMemoryStatusEx(&memory) != 0;
  if (d.memoryKnown) {
    d.totalMemory = memory.ullTotalPhys;
    d.availableMemory = memory.ullAvailPhys;
  } else {
    d.memoryWhy = "GlobalMemoryStatusEx failed: " + SystemMessage(GetLastError());
  }
  d.codePagesKnown = true;
  d.ansiCodePage = GetACP();
  d.oemCodePage = GetOEMCP();
  wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) > 0) d.locale = Narrow(locale);
  // The UI language comes as a LANGID; a sort order must be added to make the LCID that the name
  // lookup takes.
  d.uiLanguage = LocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT));
  if (d.locale.empty() || d.uiLanguage.empty())
    d.localeWhy = "the system gives no name for the user's locale or UI language";
  return d;
}

}  // namespace zn::zninfo
