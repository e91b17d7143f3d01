// machine_report.cpp - the machine's facts as JSON and text, for the status and the report.

#include "zninfo/report/machine_report.h"

#include <stdio.h>

#include "zninfo/logs/log_folder.h"
#include "zninfo/machine/system_info.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// `digits` is the least number of digits, not a limit: Hex(0x2, 2) gives "0x02" and Hex(0x10DE, 4)
// "0x10DE". A 32-bit value needs at most 8 digits, so the widths used here fit the buffer. The
// cast makes the argument match the `l` in the format, whichever type uint32_t is.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  snprintf(text, sizeof(text), "0x%0*lX", digits, static_cast<unsigned long>(value));
  return text;
}

// Turns the facts' empty string for "nothing there" into a JSON null, which the text and the page
// test for with is_string().
Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// Visible is applied on the way to the text report and not when the JSON is built, so the JSON
// members keep the text as it was found.
std::string Text(const Json& object, const char* key) { return Visible(StringMember(object, key)); }

// The facts' flags are not written themselves: whether a group of members is there carries them.
// Readers test `vendorId` for the IDs and `memory` for the sizes, so each group must stay all or
// nothing.
Json AdapterJson(const AdapterFacts& a) {
  Json j = {{"name", a.name}};
  if (a.idsKnown) {
    j["vendorId"] = Hex(a.vendorId, 4);
    j["vendorName"] = TextOrNull(PciVendorName(a.vendorId));
    j["deviceId"] = Hex(a.deviceId, 4);
    j["subsystemId"] = Hex(a.subsystemId, 8);
    j["revision"] = Hex(a.revision, 2);
  } else {
    j["idsWhy"] = a.idsWhy;
  }
  // There is no reason to go with unknown memory, so the member is simply left out.
  if (a.memoryKnown)
    j["memory"] = {{"dedicatedVideo", a.dedicatedVideoMemory},
                   {"dedicatedSystem", a.dedicatedSystemMemory},
                   {"sharedSystem", a.sharedSystemMemory}};
  j["software"] = a.software;
  // `version` is written in both forms, as null when unknown, because readers look it up with a
  // const operator[], which requires the key. `date` exists only beside a version.
  j["driver"] = a.driverVersion.empty() ? Json{{"version", nullptr}, {"why", a.driverWhy}}
                                        : Json{{"version", a.driverVersion},
                                               {"date", TextOrNull(a.driverDate)},
                                               {"source", a.driverSource}};
  // Both keys are written as soon as one of the two is known, so a reader that finds
  // `kernelDriver` can look up `busId` too.
  if (!a.kernelDriver.empty() || !a.busId.empty()) {
    j["kernelDriver"] = TextOrNull(a.kernelDriver);
    j["busId"] = TextOrNull(a.busId);
  }
  return j;
}

// `adapter`, `monitor`, `modeWhy` and `dpi` are written for each display, null if need be, since
// DisplaysText and DisplaysHtml look them up without asking whether they exist. The mode's members
// are there only when the mode is known.
Json DisplayJson(const DisplayFacts& d) {
  Json j = {{"name", d.name},
            {"adapter", TextOrNull(d.adapter)},
            {"monitor", TextOrNull(d.monitor)},
            {"primary", d.primary}};
  if (d.modeKnown) {
    j["width"] = d.width;
    j["height"] = d.height;
    // A rate of 0 stands for not known and becomes null, so that no report shows "0 Hz".
    j["refreshHz"] = d.refreshHz != 0 ? Json(d.refreshHz) : Json(nullptr);
    j["bitsPerPixel"] = d.bitsPerPixel;
    j["position"] = {{"x", d.x}, {"y", d.y}};
  }
  // Outside the block above because a reason can also go with a known mode, for example one whose
  // refresh rate is missing.
  j["modeWhy"] = TextOrNull(d.modeWhy);
  if (d.dpiKnown) {
    j["dpi"] = d.dpi;
    // 96 DPI is 100 %, and adding 48, half the divisor, rounds to the nearest whole percent: 110
    // DPI gives (11000 + 48) / 96 = 115, where plain division would give 114. 120 DPI gives 125.
    j["scalePercent"] = (d.dpi * 100 + 48) / 96;
    j["dpiSource"] = d.dpiSource;
  } else {
    j["dpi"] = nullptr;
    j["dpiWhy"] = d.dpiWhy;
  }
  return j;
}

}  // namespace

// An unlisted ID gives an empty string and not a null pointer: AdapterJson makes a std::string of
// the result, which must not be done with null.
const char* PciVendorName(uint32_t vendorId) {
  switch (vendorId) {
    case 0x1002:
      return "AMD";
    case 0x10DE:
      return "NVIDIA";
    case 0x8086:
      return "Intel";
    case 0x1414:
      return "Microsoft";
    case 0x15AD:
      return "VMware";
    case 0x80EE:
      return "VirtualBox";
    case 0x1AF4:
      return "Red Hat (virtio)";
    case 0x1234:
      return "QEMU";
    case 0x1A03:
      return "ASPEED";
    case 0x5143:
      return "Qualcomm";
    case 0x106B:
      return "Apple";
    default:
      return "";
  }
}

// The unit is chosen before rounding: 1536 MiB reads "1.5 GiB" and 512 MiB "512 MiB", while a size
// just below 1 GiB can read "1024 MiB". Sizes below 1 MiB are left to SizeText.
std::string MemoryText(uint64_t bytes) {
  char text[32];
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  if (mib >= 1024.0)
    snprintf(text, sizeof(text), "%.1f GiB", mib / 1024.0);
  else if (mib >= 1.0)
    snprintf(text, sizeof(text), "%.0f MiB", mib);
  else
    return SizeText(bytes);
  return text;
}

// `listed` and `why` are separate: a list that was read can still come with a reason, for being
// empty or beside its entries. All five members are always written, because readers look up `why`
// and `standIn` directly.
Json AdaptersJson(const AdapterList& list) {
  Json adapters = Json::array();
  for (const AdapterFacts& a : list.adapters) adapters.push_back(AdapterJson(a));
  return {{"source", list.source},
          {"listed", list.listed},
          {"why", TextOrNull(list.why)},
          {"standIn", TextOrNull(list.standIn)},
          {"adapters", adapters}};
}

// Has the same outer members as AdaptersJson, because NotListed, StandInHtml and StandInText read
// both. A member renamed here has to be renamed there and in those readers.
Json DisplaysJson(const DisplayList& list) {
  Json displays = Json::array();
  for (const DisplayFacts& d : list.displays) displays.push_back(DisplayJson(d));
  return {{"source", list.source},
          {"listed", list.listed},
          {"why", TextOrNull(list.why)},
          {"standIn", TextOrNull(list.standIn)},
          {"displays", displays}};
}

// Each group carries its own `why`, so one fact that could not be had does not hide the others.
// For memory and code pages the unknown form holds just the first member, as null, and the reason;
// readers must test that first member before using the second.
Json DetailsJson(const ProcessorMemoryLocale& d) {
  return {
      {"cpu",
       {{"brand", TextOrNull(d.cpuBrand)},
        {"why", TextOrNull(d.cpuWhy)},
        {"logicalProcessors", d.logicalProcessors != 0 ? Json(d.logicalProcessors) : Json()}}},
      {"memory", d.memoryKnown ? Json{{"total", d.totalMemory}, {"available", d.availableMemory}}
                               : Json{{"total", nullptr}, {"why", d.memoryWhy}}},
      {"codePages", d.codePagesKnown ? Json{{"ansi", d.ansiCodePage}, {"oem", d.oemCodePage}}
                                     : Json{{"ansi", nullptr}, {"why", d.codePagesWhy}}},
      {"locale",
       {{"locale", TextOrNull(d.locale)},
        {"uiLanguage", TextOrNull(d.uiLanguage)},
        {"why", TextOrNull(d.localeWhy)}}}};
}

// `fileVersion` and `buildIdentity` are always there, null when unknown, as readers test them with
// is_string(). The other version members depend on `fileVersion`, and `lastWrite` comes only with
// `size`.
Json LibraryFileJson(const LibraryFileFacts& f) {
  Json j = {{"path", f.path},
            {"flavour", f.flavour},
            {"buildIdentity", f.buildIdentity.empty() ? Json(nullptr) : Json(f.buildIdentity)}};
  if (f.fileKnown) {
    j["size"] = f.size;
    j["lastWrite"] = UtcText(f.lastWrite);
  } else {
    j["fileWhy"] = f.fileWhy;
  }
  if (f.fileVersion.empty()) {
    j["fileVersion"] = nullptr;
    j["versionWhy"] = f.versionWhy;
  } else {
    j["fileVersion"] = f.fileVersion;
    j["productVersion"] = TextOrNull(f.productVersion);
    j["versionSource"] = f.versionSource;
  }
  return j;
}

// Writes four members into `*status`: `libraryFile`, `adapters`, `displays` and `machine`.
// MachineStatusText prints them from there, or MoveMachineFacts takes them out for the full
// report, so the names must agree in all three.
void AddMachineFacts(const MachineQuery& query, const std::string& libraryPath,
                     const std::string& flavour, Json* status) {
  LibraryFileFacts file = query.LibraryFile(libraryPath);
  // A flavour given by the caller wins over the one in the file's facts; an empty one leaves that
  // as it is.
  if (!flavour.empty()) file.flavour = flavour;
  (*status)["libraryFile"] = LibraryFileJson(file);
  (*status)["adapters"] = AdaptersJson(query.Adapters());
  (*status)["displays"] = DisplaysJson(query.Displays());
  Json machine = {{"summary", SystemSummary(GatherSystemFacts())}};
  // Merges at the top level, so that `cpu`, `memory`, `codePages` and `locale` stand beside
  // `summary`.
  machine.update(DetailsJson(query.Details()));
  (*status)["machine"] = std::move(machine);
}

// The members are removed from `*status` as they are handed over, so a status printed afterwards
// does not repeat them. It runs after AddMachineFacts; without that, the three parts become null
// and the system section is left alone.
void MoveMachineFacts(Json* status, ReportParts* parts) {
  const auto take = [status](const char* key) {
    // The value is copied before erase() destroys it. A missing key gives null, and erasing it
    // does nothing.
    Json value = status->contains(key) ? (*status)[key] : Json(nullptr);
    status->erase(key);
    return value;
  };
  parts->library = take("libraryFile");
  parts->adapters = take("adapters");
  parts->displays = take("displays");
  Json machine = take("machine");
  // `machine` is null when the status had none, and update() throws when it is given something
  // other than an object.
  if (machine.is_object()) {
    machine.erase("summary");  // the system section has its own
    // Members that the system section already has under the same names are overwritten.
    parts->system.update(machine);
  }
}

// Where the facts below are not the machine's own, whose they are.
std::string StandInText(const Json& j) {
  return j["standIn"].is_string() ? Row("made up by", Text(j, "standIn")) : std::string();
}

// The source is named first, so that a list that could not be read still says where it was asked
// for. After that come the adapters, or one row with the reason.
std::string AdaptersText(const Json& j) {
  std::string t = Row("asked of", Text(j, "source"));
  const Json adapters = j.value("adapters", Json::array());
  if (!j.value("listed", false)) return t + Row("adapters", "not known: " + Text(j, "why"));
  t += StandInText(j);
  const bool standIn = j["standIn"].is_string();
  size_t number = 0;
  for (const Json& a : adapters) {
    // The temporary string behind c_str() lives until the end of this statement, which is long
    // enough because Row copies the label into its result.
    t += Row(("adapter " + std::to_string(number++)).c_str(),
             Text(a, "name") + (a.value("software", false) ? "  (software adapter)" : "") +
                 (standIn ? "  (Wine's own)" : ""));
    // `vendorId` stands for all the ID members, which AdapterJson writes together.
    if (a.contains("vendorId")) {
      const std::string vendor = StringMember(a, "vendorName");
      // These values were made by Hex and PciVendorName and are plain ASCII, so they are joined in
      // without Visible.
      t += Row("  IDs", "vendor " + StringMember(a, "vendorId") +
                            (vendor.empty() ? "" : " (" + vendor + ")") + ", device " +
                            StringMember(a, "deviceId") + ", subsystem " +
                            StringMember(a, "subsystemId") + ", revision " +
                            StringMember(a, "revision"));
    } else {
      t += Row("  IDs", "not known: " + Text(a, "idsWhy"));
    }
    // Unknown memory gets no row here, whereas the page fills its cell with "not known".
    if (a.contains("memory")) {
      const Json& m = a["memory"];
      t += Row("  memory",
               MemoryText(m.value("dedicatedVideo", uint64_t{0})) + " dedicated video, " +
                   MemoryText(m.value("dedicatedSystem", uint64_t{0})) + " dedicated system, " +
                   MemoryText(m.value("sharedSystem", uint64_t{0})) + " shared system");
    }
    const Json driver = a.value("driver", Json::object());
    if (driver["version"].is_string())
      t += Row("  driver", Text(driver, "version") +
                               (driver["date"].is_string() ? ", dated " + Text(driver, "date")
                                                           : std::string()) +
                               " (from " + Text(driver, "source") + ")");
    else
      t += Row("  driver", "version not known: " + Text(driver, "why"));
    if (a.contains("kernelDriver"))
      t += Row("  kernel driver", (a["kernelDriver"].is_string() ? Text(a, "kernelDriver")
                                                                 : std::string("none bound")) +
                                      (a["busId"].is_string() ? ", at " + Text(a, "busId") : ""));
  }
  // A reason is the whole answer when there are no adapters. Beside a filled list it is a remark
  // on that list, and goes below it in a row without a label.
  if (adapters.empty())
    t += Row("adapters", "none: " + Text(j, "why"));
  else if (j["why"].is_string())
    t += Row("", Text(j, "why"));
  return t;
}

std::string DisplaysText(const Json& j) {
  std::string t = Row("asked of", Text(j, "source"));
  if (!j.value("listed", false)) return t + Row("displays", "not known: " + Text(j, "why"));
  t += StandInText(j);
  const bool standIn = j["standIn"].is_string();
  const Json displays = j.value("displays", Json::array());
  for (const Json& d : displays) {
    // Stays as it is when DisplayJson wrote no `width`; the reason is added below in either case.
    std::string mode = "mode not known";
    if (d.contains("width"))
      mode = std::to_string(d.value("width", 0u)) + " x " + std::to_string(d.value("height", 0u)) +
             ", " +
             (d["refreshHz"].is_number() ? std::to_string(d.value("refreshHz", 0u)) + " Hz"
                                         : std::string("refresh rate not known")) +
             ", " + std::to_string(d.value("bitsPerPixel", 0u)) + " bits per pixel";
    // Also reached with a known mode, which then reads like "1920 x 1080, refresh rate not known,
    // 32 bits per pixel (reason)".
    if (!d["modeWhy"].is_null()) mode += " (" + Text(d, "modeWhy") + ")";
    const std::string scale = d["dpi"].is_number()
                                  ? std::to_string(d.value("dpi", 0u)) + " DPI, scale " +
                                        std::to_string(d.value("scalePercent", 0u)) + " % (" +
                                        Text(d, "dpiSource") + ")"
                                  : "DPI not known: " + Text(d, "dpiWhy");
    t += Row("display", Text(d, "name") + (d.value("primary", false) ? "  (primary)" : "") +
                            (standIn ? "  (Wine's own)" : ""));
    // A driver may name its adapter with an empty text, beside a monitor.
    const bool adapter = d["adapter"].is_string(), monitor = d["monitor"].is_string();
    // Tests for null and not for empty text, so the comma appears only when both names were
    // written. With neither, the row is left out.
    if (adapter || monitor)
      t += Row("  on", Text(d, "adapter") + (adapter && monitor ? ", " : "") +
                           (monitor ? "monitor " + Text(d, "monitor") : ""));
    t += Row("  mode", mode);
    t += Row("  scale", scale);
  }
  if (displays.empty()) t += Row("displays", "none: " + Text(j, "why"));
  return t;
}

std::string DetailsText(const Json& j) {
  std::string t;
  const Json cpu = j.value("cpu", Json::object());
  // The default is a Json so that the null written for an unknown count comes back as null. With a
  // number as the default, value() would throw on it.
  const Json processors = cpu.value("logicalProcessors", Json());
  t +=
      Row("processor",
          (cpu["brand"].is_string() ? Text(cpu, "brand") : "brand not known: " + Text(cpu, "why")) +
              (processors.is_number()
                   ? ", " + std::to_string(processors.get<uint32_t>()) + " logical processors"
                   : std::string()));
  const Json memory = j.value("memory", Json::object());
  // `available` is read only after `total` proved to be a number, since DetailsJson leaves it out
  // otherwise.
  t += Row("memory", memory["total"].is_number()
                         ? MemoryText(memory.value("total", uint64_t{0})) + " in all, " +
                               MemoryText(memory.value("available", uint64_t{0})) + " available"
                         : "not known: " + Text(memory, "why"));
  const Json pages = j.value("codePages", Json::object());
  t += Row("code pages", pages["ansi"].is_number()
                             ? "ANSI " + std::to_string(pages.value("ansi", 0u)) + ", OEM " +
                                   std::to_string(pages.value("oem", 0u))
                             : Text(pages, "why"));
  const Json locale = j.value("locale", Json::object());
  // A `why` beside a known locale goes in brackets after it; without a locale it is the whole
  // answer.
  t += Row("locale", locale["locale"].is_string()
                         ? Text(locale, "locale") + ", UI language " + Text(locale, "uiLanguage") +
                               (locale["why"].is_string() ? " (" + Text(locale, "why") + ")" : "")
                         : "not known: " + Text(locale, "why"));
  return t;
}

// Says what kind of identity `buildIdentity` is, judged by the flavour alone. An unknown or empty
// flavour gets a general wording, so the result is never empty.
std::string SymbolsBy(const Json& file) {
  const std::string flavour = StringMember(file, "flavour");
  return flavour == "windows-msvc" ? "the PDB's GUID and age: the symbol store's folder"
         : flavour == "windows"    ? "the CodeView record's GUID and age"
         : flavour == "linux"      ? "the ELF build ID"
                                   : "what its symbols are found by";
}

// Names are compared whole, so "windows" does not also catch "windows-msvc". Any other name comes
// back unchanged, and callers still have to escape the result for their kind of output.
std::string FlavourText(const std::string& name) {
  if (name == "windows-msvc")
    return name + "  (Microsoft C++ ABI: modules built with cl.exe or clang-cl)";
  if (name == "windows")
    return name + "  (GNU C++ ABI: modules built with mingw-w64 g++ or clang's GNU mode)";
  return name;
}

// Differs from the page in two ways: an unknown build identity has no row, and the size is given
// in exact bytes, without SizeText.
std::string LibraryFileText(const Json& j) {
  std::string t = Row("file", Text(j, "path"));
  t += Row("flavour", Visible(FlavourText(StringMember(j, "flavour"))));
  if (j["buildIdentity"].is_string())
    t += Row("build identity", Text(j, "buildIdentity") + "  (" + SymbolsBy(j) + ")");
  // `productVersion` may be looked up only once `fileVersion` is known to be a string, and it is
  // shown only if it says something different.
  t += Row("version",
           j["fileVersion"].is_string()
               ? Text(j, "fileVersion") +
                     (j["productVersion"].is_string() &&
                              StringMember(j, "productVersion") != StringMember(j, "fileVersion")
                          ? ", product version " + Text(j, "productVersion")
                          : std::string()) +
                     " (from " + Text(j, "versionSource") + ")"
               : "not known: " + Text(j, "versionWhy"));
  t += Row("size, written", j.contains("size") ? std::to_string(j.value("size", uint64_t{0})) +
                                                     " bytes, last written " + Text(j, "lastWrite")
                                               : "not known: " + Text(j, "fileWhy"));
  return t;
}

// Each part is printed only if its member is there, so a status that MoveMachineFacts has emptied
// of them gives an empty string.
std::string MachineStatusText(const Json& status) {
  std::string t;
  if (status.contains("libraryFile"))
    t += "\nLibrary file\n" + LibraryFileText(status["libraryFile"]);
  if (status.contains("adapters")) t += "\nAdapters\n" + AdaptersText(status["adapters"]);
  if (status.contains("displays")) t += "\nDisplays\n" + DisplaysText(status["displays"]);
  if (status.contains("machine")) {
    t += "\nMachine\n" + Row("system", Text(status["machine"], "summary"));
    t += DetailsText(status["machine"]);
  }
  return t;
}

}  // namespace zn::zninfo
