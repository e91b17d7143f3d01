// machine_facts_win32.cpp - the machine a report comes from, on Windows: the
// query that asks each concept's file, and the helpers they share.

#include "zninfo/machine/machine_facts_win32.h"

#include <stdio.h>
#include <wchar.h>

namespace zn::zninfo {

// Puts the Windows queries behind MachineQuery and holds the small text helpers they share. The
// query object has no state of its own; each call goes straight to the free function for that
// fact.
std::string Narrow(const wchar_t* text) { return Narrow(text, wcsnlen(text, 32768)); }

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// GetModuleHandleW adds no reference to ntdll, so there is nothing to free. A missing export gives
// a null pointer, which ends as the empty text.
std::string WineVersion() {
  using WineVersionFn = const char*(CDECL*)();
  const auto version =
      ProcedureOf<WineVersionFn>(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
  const char* text = version != nullptr ? version() : nullptr;
  return text != nullptr && *text != '\0' ? text : "";
}

namespace {

class Win32MachineQuery : public MachineQuery {
 public:
  AdapterList Adapters() const override { return DxgiAdapters(); }
  DisplayList Displays() const override { return DesktopDisplays(); }
  ProcessorMemoryLocale Details() const override { return SystemDetails(); }
  LibraryFileFacts LibraryFile(const std::string& path) const override {
    return SystemLibraryFile(path);
  }
  Identity Who() const override { return SystemIdentity(); }
};

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const MachineQuery& SystemMachineQuery() {
  static const Win32MachineQuery query;
  return query;
}

}  // namespace zn::zninfo
