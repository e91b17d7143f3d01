// adapters_posix.cpp - the graphics adapters on Linux: the DRM cards the
// kernel lists below /sys/class/drm.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs file, without its line end; empty when unreadable.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  // After a failed open this leaves `line` empty, so callers see a missing file and an empty one
  // alike.
  std::getline(in, line);
  return line;
}

// Base 16 takes the digits with or without "0x": "0x1002" gives 4098. False leaves `value` as it
// was.
bool HexValue(const fs::path& file, uint32_t* value) {
  const std::string text = FirstLine(file);
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long parsed = strtoul(text.c_str(), &end, 16);
  if (end == text.c_str()) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// "card0", "card12": a card; "card0-DP-1" is one of its connectors.
bool IsCardName(const std::string& name) {
  // The length test turns away a bare "card", in which the search for a non-digit would find
  // nothing and so pass it.
  if (name.size() <= 4 || name.compare(0, 4, "card") != 0) return false;
  return name.find_first_not_of("0123456789", 4) == std::string::npos;
}

AdapterFacts DrmCard(const fs::path& card) {
  AdapterFacts a;
  a.name = card.filename().string();
  const fs::path device = card / "device";
  uint32_t subsystemVendor = 0, subsystemDevice = 0;
  // Both IDs must be read for `idsKnown`; when the vendor fails, the device is not asked for.
  a.idsKnown = HexValue(device / "vendor", &a.vendorId) && HexValue(device / "device", &a.deviceId);
  if (a.idsKnown) {
    // Kept as one number with the device in the high half: device 0x1234 and vendor 0x5678 give
    // 0x12345678. With one of them missing, neither is used.
    if (HexValue(device / "subsystem_vendor", &subsystemVendor) &&
        HexValue(device / "subsystem_device", &subsystemDevice))
      a.subsystemId = subsystemDevice << 16 | subsystemVendor;
    HexValue(device / "revision", &a.revision);
  } else {
    a.idsWhy = "the device gives no PCI vendor and device IDs (not a PCI device)";
  }
  std::ifstream uevent(device / "uevent");
  std::string line;
  while (std::getline(uevent, line)) {
    // 7 and 14 are the lengths of the keys with their "=", so what is kept is the value alone.
    if (line.compare(0, 7, "DRIVER=") == 0) a.kernelDriver = line.substr(7);
    if (line.compare(0, 14, "PCI_SLOT_NAME=") == 0) a.busId = line.substr(14);
  }
  std::error_code error;
  // Without a DRIVER line, the last part of the link's target names the driver.
  if (a.kernelDriver.empty()) {
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (!error) a.kernelDriver = driver.filename().string();
  }
  const std::string version = FirstLine(device / "driver" / "module" / "version");
  if (!version.empty()) {
    a.driverVersion = version;
    a.driverSource = "the kernel module's version";
  } else {
    // Tells a device without a driver from a driver whose module states no version.
    a.driverWhy = a.kernelDriver.empty() ? "no kernel driver is bound to the device"
                                         : "the kernel module " + a.kernelDriver +
                                               " gives no version of its own (it is the kernel's)";
  }
  return a;
}

}  // namespace

// `listed` tells an empty result from a failed one: a folder without cards is listed, with `why`
// set all the same.
AdapterList DrmAdapters(const std::string& drmFolder) {
  AdapterList list;
  list.source = drmFolder;
  std::error_code error;
  std::vector<fs::path> cards;
  for (const fs::directory_entry& entry : fs::directory_iterator(drmFolder, error))
    if (IsCardName(entry.path().filename().string())) cards.push_back(entry.path());
  // No card is looked into when the folder cannot be opened.
  if (error) {
    list.why = drmFolder + " cannot be listed: " + error.message() +
               (error == std::errc::no_such_file_or_directory
                    ? " (no DRM driver is loaded, or this is a container without it)"
                    : "");
    return list;
  }
  // card2 before card10.
  std::sort(cards.begin(), cards.end(), [](const fs::path& a, const fs::path& b) {
    // The names differ in their digits alone, so the shorter one has the smaller number, and equal
    // lengths compare as text.
    const std::string x = a.filename().string(), y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  for (const fs::path& card : cards) list.adapters.push_back(DrmCard(card));
  list.listed = true;
  if (list.adapters.empty()) list.why = "the kernel lists no DRM card";
  return list;
}

}  // namespace zn::zninfo
