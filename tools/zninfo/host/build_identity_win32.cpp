// build_identity_win32.cpp - zninfo's own build identity on Windows: the
// PDB's GUID and age, from the running image's CodeView record.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "zninfo/host/host.h"

namespace zn::zninfo {

// Looks through the running image's debug directory for an RSDS CodeView record and returns its
// GUID and age as uppercase hex, or "none" when no entry has one.
std::string BuildIdentity() {
  const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& debug = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
  const auto* entry = reinterpret_cast<const IMAGE_DEBUG_DIRECTORY*>(image + debug.VirtualAddress);
  for (DWORD i = 0; debug.VirtualAddress != 0 && i < debug.Size / sizeof(*entry); ++i) {
    // The fixed part read below takes 24 bytes: 4 of signature, 16 of GUID, 4 of age. An address
    // of 0 means the data is not mapped into the image.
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
    // The GUID fills 32 digits with leading zeros, but the age is unpadded: 1 adds "1", 10 adds
    // "A".
    std::snprintf(text, sizeof text, "%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X%X",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7], static_cast<unsigned>(age));
    return text;
  }
  return "none";
}

}  // namespace zn::zninfo
