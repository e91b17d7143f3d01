// build_identity_win32.cpp - the build identity of zninfo and of the loaded
// library on Windows: the PDB's GUID and age, from the image's CodeView
// record.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "zninfo/host/host.h"

#include "zninfo/host/text_win32.h"

namespace zn::zninfo {
namespace {

std::string IdentityOf(HMODULE module) {
  if (module == nullptr) return "none";
  const auto* image = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& debug = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
  const auto* entry = reinterpret_cast<const IMAGE_DEBUG_DIRECTORY*>(image + debug.VirtualAddress);
  for (DWORD i = 0; debug.VirtualAddress != 0 && i < debug.Size / sizeof(*entry); ++i) {
    if (entry[i].Type != IMAGE_DEBUG_TYPE_CODEVIEW || entry[i].AddressOfRawData == 0 ||
        entry[i].SizeOfData < 24)
      continue;
    const unsigned char* record = image + entry[i].AddressOfRawData;
    if (std::memcmp(record, "RSDS", 4) != 0) continue;
    GUID guid;
    std::uint32_t age = 0;
    std::memcpy(&guid, record + 4, sizeof guid);
    std::memcpy(&age, record + 20, sizeof age);
    char text[48];
    std::snprintf(text, sizeof text, "%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X%X",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7], static_cast<unsigned>(age));
    return text;
  }
  return "none";
}

}  // namespace

std::string BuildIdentity() { return IdentityOf(GetModuleHandleW(nullptr)); }

std::string LibraryBuildIdentity(const std::string& path) {
  return IdentityOf(GetModuleHandleW(Widen(path).c_str()));
}

}  // namespace zn::zninfo
