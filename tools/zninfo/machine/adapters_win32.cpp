// adapters_win32.cpp - the graphics adapters on Windows.
//
// Adapters through DXGI, with the driver's version and date from the display
// class's registry key. dxgi.dll is loaded at run time, so that zninfo starts
// where it is missing (a stripped system may lack it) and says so.

#include <windows.h>

#include <dxgi.h>

#include <stdio.h>
#include <wchar.h>

#include <string>

#include "zninfo/machine/machine_facts_win32.h"

namespace zn::zninfo {
namespace {

// Lists the graphics adapters that DXGI enumerates and fills one record of facts for each.
// DxgiAdapters loads dxgi.dll, makes a factory and walks the adapters by index; DxgiAdapter copies
// each description and then has RegistryDriver look for the driver's version, with DXGI's own
// answer as the fallback. RegistryDriver matches on the IDs and the name, so these must be filled
// in before it runs. Failures end up as texts in the records, and Released gives each COM pointer
// back when its scope ends.
template <typename Interface>
struct Released {
  // The creating call writes here through &p. If it gives nothing, p stays null and the destructor
  // has nothing to release.
  Interface* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

// An HRESULT of DXGI's, with its name where it is one a support person meets.
std::string DxgiError(HRESULT result) {
  // HRESULT is signed and its failure codes are negative, so the value is made unsigned before it
  // is compared with constants such as 0x887A0004u. A code not in the list comes back as its
  // number alone.
  const uint32_t code = static_cast<uint32_t>(result);
  const char* name = code == 0x887A0004u   ? " (DXGI_ERROR_UNSUPPORTED: no graphics device that "
                                             "DXGI can use; under Wine, no X display)"
                     : code == 0x887A0022u ? " (DXGI_ERROR_NOT_CURRENTLY_AVAILABLE)"
                     : code == 0x80004002u ? " (E_NOINTERFACE: DXGI 1.1 is missing)"
                                           : "";
  return Hex(code) + name;
}

constexpr GUID kIidDxgiFactory1 = {
    0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};
constexpr GUID kIidDxgiDevice = {
    0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};
constexpr wchar_t kDisplayClass[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";

std::string RegistryText(HKEY key, const wchar_t* name) {
  wchar_t value[512] = {};
  // The size is in bytes and leaves out the last wchar_t: 1022 of 1024. Registry strings need not
  // be stored with a terminator, and that last zero then ends the text. A longer value makes the
  // query fail and reads as empty, as does a missing value or one that is not a string.
  DWORD size = sizeof(value) - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  return Narrow(value);
}

// "6-16-2023", as driver packages date themselves, as "2023-06-16".
std::string IsoDate(const std::string& date) {
  unsigned month = 0, day = 0, year = 0;
  // A text of another form, the empty one included, is returned unchanged.
  if (sscanf(date.c_str(), "%u-%u-%u", &month, &day, &year) != 3 || month > 12 || day > 31)
    return date;
  char text[16];
  snprintf(text, sizeof(text), "%04u-%02u-%02u", year % 10000, month, day);
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The display class's key of the adapter's driver: the one whose matching
// device ID names its vendor and device, else the one whose description is
// the adapter's.
bool RegistryDriver(AdapterFacts* a) {
  HKEY displayClass = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDisplayClass, 0, KEY_READ, &displayClass) != ERROR_SUCCESS)
    return false;
  char ids[32];
  // %04x pads with zeros and writes lower case, so vendor 0x10DE and device 0x0A20 give
  // "ven_10de&dev_0a20". The registry's ID is passed through Lower before the search, because its
  // case may differ.
  snprintf(ids, sizeof(ids), "ven_%04x&dev_%04x", static_cast<unsigned>(a->vendorId),
           static_cast<unsigned>(a->deviceId));
  bool found = false;
  for (DWORD i = 0; !found; ++i) {
    wchar_t name[64];
    // The call overwrites length with the length of the name it found, so it must be set to the
    // full buffer again on each turn.
    DWORD length = 64;
    if (RegEnumKeyExW(displayClass, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    HKEY driver = nullptr;
    if (RegOpenKeyExW(displayClass, name, 0, KEY_READ, &driver) != ERROR_SUCCESS) continue;
    const std::string matching = Lower(RegistryText(driver, L"MatchingDeviceId"));
    // Either match is enough, and the first such subkey in enumeration order that has a version is
    // taken. Without known IDs only the description counts.
    const bool ours = (a->idsKnown && matching.find(ids) != std::string::npos) ||
                      RegistryText(driver, L"DriverDesc") == a->name;
    const std::string version = RegistryText(driver, L"DriverVersion");
    // A matching subkey without a version does not end the search. The record is written only
    // here, so when false is returned it is unchanged and DxgiAdapter can try its fallback.
    if (ours && !version.empty()) {
      a->driverVersion = version;
      a->driverDate = IsoDate(RegistryText(driver, L"DriverDate"));
      a->driverSource = "the display class's registry key " + Narrow(name);
      found = true;
    }
    RegCloseKey(driver);
  }
  RegCloseKey(displayClass);
  return found;
}

AdapterFacts DxgiAdapter(IDXGIAdapter1* adapter) {
  AdapterFacts a;
  DXGI_ADAPTER_DESC1 desc{};
  const HRESULT described = adapter->GetDesc1(&desc);
  // The adapter still gets a record, so that it is counted in the list even though nothing more is
  // known of it.
  if (FAILED(described)) {
    a.name = "(unnamed adapter)";
    a.idsWhy = "IDXGIAdapter1::GetDesc1 failed with " + Hex(static_cast<uint32_t>(described));
    return a;
  }
  // The description is a fixed array of 128 characters; wcsnlen stops at its end even if no
  // terminator is there.
  a.name = Narrow(desc.Description, wcsnlen(desc.Description, 128));
  a.idsKnown = true;
  a.vendorId = desc.VendorId;
  a.deviceId = desc.DeviceId;
  a.subsystemId = desc.SubSysId;
  a.revision = desc.Revision;
  a.memoryKnown = true;
  a.dedicatedVideoMemory = desc.DedicatedVideoMemory;
  a.dedicatedSystemMemory = desc.DedicatedSystemMemory;
  a.sharedSystemMemory = desc.SharedSystemMemory;
  a.software = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
  if (RegistryDriver(&a)) return a;
  // The user-mode driver's version, which DXGI gives for the Direct3D 10
  // device interface.
  LARGE_INTEGER umd{};
  const HRESULT supported = adapter->CheckInterfaceSupport(kIidDxgiDevice, &umd);
  if (SUCCEEDED(supported)) {
    // The version is four 16-bit parts, two in each half. A high half of 0x001F0000 and a low half
    // of 0x000F0E27 read as 31.0.15.3623. This path gives no driver date.
    const uint32_t high = static_cast<uint32_t>(umd.HighPart), low = umd.LowPart;
    a.driverVersion = std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
                      std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF);
    a.driverSource = "DXGI's user-mode driver version";
  } else {
    a.driverWhy =
        "no display class registry key names the adapter, and DXGI gives no "
        "user-mode driver version (" +
        Hex(static_cast<uint32_t>(supported)) + ")";
  }
  return a;
}

}  // namespace

AdapterList DxgiAdapters() {
  AdapterList list;
  list.source = "DXGI";
  const LoadedModule dxgi(L"dxgi.dll");
  if (dxgi.module == nullptr)
    return list.why = "dxgi.dll cannot be loaded: " + SystemMessage(dxgi.error), list;
  using CreateFactory1 = HRESULT(WINAPI*)(REFIID, void**);
  const auto create = ProcedureOf<CreateFactory1>(dxgi.module, "CreateDXGIFactory1");
  if (create == nullptr) return list.why = "dxgi.dll has no CreateDXGIFactory1", list;
  // Declared after dxgi, so the factory is released while dxgi still exists.
  Released<IDXGIFactory1> factory;
  const HRESULT made = create(kIidDxgiFactory1, reinterpret_cast<void**>(&factory.p));
  if (FAILED(made) || factory.p == nullptr)
    return list.why = "CreateDXGIFactory1 failed with " + DxgiError(made), list;
  for (UINT i = 0;; ++i) {
    // A fresh holder on each turn releases the adapter before the next one is asked for, also when
    // the loop breaks.
    Released<IDXGIAdapter1> adapter;
    const HRESULT got = factory.p->EnumAdapters1(i, &adapter.p);
    if (got == DXGI_ERROR_NOT_FOUND) break;
    if (FAILED(got)) {
      list.why = "IDXGIFactory1::EnumAdapters1(" + std::to_string(i) + ") failed with " +
                 Hex(static_cast<uint32_t>(got)) + "; the adapters after it are missing";
      break;
    }
    list.adapters.push_back(DxgiAdapter(adapter.p));
  }
  // Set also after an enumeration that failed part of the way: the adapters found so far are kept,
  // and why says that later ones are missing. The next line therefore fills why only when it is
  // still empty.
  list.listed = true;
  if (list.adapters.empty() && list.why.empty()) list.why = "DXGI lists no adapter";
  const std::string wine = WineVersion();
  if (!wine.empty())
    list.standIn = "Wine " + wine +
                   ": its DXGI names an adapter of its own choosing, picked from the host's "
                   "OpenGL renderer or a default where it knows none; its name, IDs, memory and "
                   "driver version are Wine's, not the hardware's";
  return list;
}

}  // namespace zn::zninfo
