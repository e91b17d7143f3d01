// test_machine_states.cpp - a machine in each odd state (a virtual machine's
// adapter, a card that no driver is bound to, no adapter or display at all,
// a display without a mode, a library of each flavour) as the report's JSON,
// its text and its page say it: the same thing in all three.

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "tools/machine/fake_machine.h"
#include "tools/report/report_sample.h"
#include "tools/report/report_test_helpers.h"
#include "zninfo/report/gpu_section.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// The report of `machine`, as the report command puts it together.
Json ReportOf(const FakeMachineQuery& machine) {
  // The sample supplies the parts a machine does not give, such as the GPU section; the facts of
  // `machine` then take the place of the sample's own.
  ReportParts parts = TwoAdapterReport();
  Json status = Json::object();
  AddMachineFacts(machine, "C:\\Program Files\\Tessarin\\znutils.dll", "", &status);
  // The order matters: AddMachineFacts fills the status, this call moves the facts from there into
  // the parts, and only then can the report be built from them.
  MoveMachineFacts(&status, &parts);
  return BuildReportJson(parts);
}

// The page's section `key`, from its opening tag to its end.
std::string PageSection(const std::string& page, const std::string& key) {
  // The tag is left open in the search because further attributes, such as data-warnings, follow
  // the id. The quote after the key keeps a longer id that starts alike from matching.
  const size_t start = page.find("<section id=\"" + key + "\"");
  // A section that is not there gives an empty text, so the caller's search in it fails and the
  // test reports it.
  if (start == std::string::npos) return {};
  // The closing tag itself is left out. Were it missing, npos - start would still be longer than
  // the rest, and substr would stop at the page's end.
  return page.substr(start, page.find("</section>", start) - start);
}

// Any key but the first three gives the library's text, so a case for a new section needs a branch
// of its own here.
std::string TextSection(const Json& report, const std::string& key) {
  if (key == "adapters") return AdaptersText(report["adapters"]);
  if (key == "displays") return DisplaysText(report["displays"]);
  if (key == "system") return SystemText(report["system"]);
  return LibraryFileText(report["library"]);
}

// A card as the Linux listing gives it. An empty kernelDriver stands for no driver bound and an
// empty busId for no place on a PCI bus. The IDs are the same for each card, as the cases that use
// it look only at the driver and the bus.
AdapterFacts DrmCard(const char* name, const char* kernelDriver, const char* busId) {
  AdapterFacts a;
  a.name = name;
  a.idsKnown = true;
  a.vendorId = 0x1002, a.deviceId = 0x73BF;
  a.kernelDriver = kernelDriver;
  a.busId = busId;
  a.driverWhy = "Linux gives no driver version for a DRM card";
  return a;
}

// One odd state: `change` makes it on a fresh two-adapter machine, then the same fact is looked
// for in the JSON at `pointer`, in the section's text and in its part of the page. A null `value`
// accepts a member that is null or absent.
struct MachineStateCase {
  const char* name;
  void (*change)(FakeMachineQuery* m);
  const char* section;  // the report's member
  const char* pointer;  // within it
  Json value;           // what the JSON holds there
  const char* inText;
  const char* inPage;
  const char* notInText = nullptr;
};

TEST(MachineStates, TheJsonTheTextAndThePageSayTheSame) {
  // The blanks and line ends in the texts are part of the check. "kernel driver    vc4" with its
  // line end, for example, shows that no ", at" with an empty place follows the driver.
  const MachineStateCase cases[] = {
      // Linux: a card's kernel driver and its place on the bus, a card that no
      // driver is bound to, and one on no PCI bus.
      {"a bound DRM card",
       [](FakeMachineQuery* m) {
         // The whole list is replaced, so the card is adapter 0, the one the pointer names.
         m->adapters.adapters = {DrmCard("card0", "amdgpu", "0000:03:00.0")};
       },
       "adapters", "/adapters/0/kernelDriver", "amdgpu",
       "    kernel driver    amdgpu, at 0000:03:00.0\n",
       "kernel driver <code>amdgpu</code> at <code>0000:03:00.0</code>"},
      {"a DRM card no driver is bound to",
       [](FakeMachineQuery* m) { m->adapters.adapters = {DrmCard("card1", "", "0000:04:00.0")}; },
       "adapters", "/adapters/0/kernelDriver", nullptr,
       "    kernel driver    none bound, at 0000:04:00.0\n",
       "kernel driver <code>none</code> at <code>0000:04:00.0</code>"},
      {"a DRM card on no PCI bus",
       [](FakeMachineQuery* m) { m->adapters.adapters = {DrmCard("card0", "vc4", "")}; },
       "adapters", "/adapters/0/busId", nullptr, "    kernel driver    vc4\n",
       "kernel driver <code>vc4</code></td>"},
      {"one adapter", [](FakeMachineQuery* m) { m->adapters.adapters.resize(1); }, "adapters",
       "/adapters/1", Json(), "adapter 0", "1 adapter, from DXGI", "adapter 1"},
      {"an adapter whose IDs and memory are not known",
       [](FakeMachineQuery* m) {
         // Two facts go missing but only the IDs have a reason: their cell in the page gives it,
         // while the memory's cell just says "not known".
         AdapterFacts& a = m->adapters.adapters[0];
         a.idsKnown = false;
         a.idsWhy = "the card names no PCI device";
         a.memoryKnown = false;
       },
       "adapters", "/adapters/0/idsWhy", "the card names no PCI device",
       "    IDs              not known: the card names no PCI device\n",
       "<td><span class=\"null\">the card names no PCI device</span></td><td><span "
       "class=\"null\">not known</span></td>"},
      {"the adapters after a failure missing",
       [](FakeMachineQuery* m) {
         // With adapters left in the list the page shows the reason as a warning after the table.
         // A list with nothing in it, two cases further on, has the reason in place of the table.
         m->adapters.adapters.pop_back();
         m->adapters.why = "IDXGIFactory1::EnumAdapters1(2) failed with 0x887A0001";
       },
       "adapters", "/why", "IDXGIFactory1::EnumAdapters1(2) failed with 0x887A0001",
       "\n                     IDXGIFactory1::EnumAdapters1(2) failed with 0x887A0001",
       "</table><div class=\"warn\">IDXGIFactory1::EnumAdapters1(2) failed with "
       "0x887A0001</div>"},
      {"a list with no adapter in it",
       [](FakeMachineQuery* m) {
         // An empty list stays an array in the JSON and is not null. The page still names the
         // source that was asked, beside the reason.
         m->adapters.source = "/sys/class/drm";
         m->adapters.adapters.clear();
         m->adapters.why = "no card below /sys/class/drm";
       },
       "adapters", "/adapters", Json::array(),
       "adapters           none: no card below /sys/class/drm",
       "0 adapters, from /sys/class/drm</p><p class=\"empty\">no card below /sys/class/drm</p>"},

      // Displays whose mode, refresh rate or scale the system does not give.
      {"a display without a mode",
       [](FakeMachineQuery* m) {
         // Without a mode the size, the refresh rate and the colour depth are all unknown. The
         // page gives the reason once, in the first of the three cells, and "not known" in the
         // others.
         DisplayFacts& d = m->displays.displays[1];
         d.modeKnown = false;
         d.modeWhy = "EnumDisplaySettingsEx(\\\\.\\DISPLAY2) failed";
       },
       "displays", "/displays/1/width", nullptr,
       "    mode             mode not known (EnumDisplaySettingsEx(\\\\.\\DISPLAY2) failed)\n",
       "<td><span class=\"null\">EnumDisplaySettingsEx(\\\\.\\DISPLAY2) "
       "failed</span></td><td><span "
       "class=\"null\">not known</span></td><td><span class=\"null\">not known</span></td>"},
      {"a display without a refresh rate",
       [](FakeMachineQuery* m) {
         // A rate of 0 means not known and becomes null in the JSON. The mode itself is still
         // known, so the size and depth are shown and modeWhy explains the rate alone.
         DisplayFacts& d = m->displays.displays[0];
         d.refreshHz = 0;
         d.modeWhy = "the X display gives no refresh rate";
       },
       "displays", "/displays/0/refreshHz", nullptr,
       "1920 x 1080, refresh rate not known, 32 bits per pixel (the X display gives no refresh "
       "rate)",
       "<strong>1920 &times; 1080</strong></td><td><span class=\"null\">the X display gives no "
       "refresh rate</span></td><td>32 bits per pixel</td>"},
      {"a display without a scale",
       [](FakeMachineQuery* m) {
         // The reason takes the place of both the DPI and the scale, since the scale is worked out
         // from the DPI.
         DisplayFacts& d = m->displays.displays[0];
         d.dpiKnown = false;
         d.dpiWhy = "GetDpiForMonitor failed with 0x80070057";
       },
       "displays", "/displays/0/dpi", nullptr,
       "    scale            DPI not known: GetDpiForMonitor failed with 0x80070057\n",
       "<td><span class=\"null\">GetDpiForMonitor failed with 0x80070057</span></td></tr>"},
      {"an X screen of no adapter and no monitor",
       [](FakeMachineQuery* m) {
         // This must be a copy and not a reference, because the list it comes from is overwritten
         // below. It keeps the first display's other facts, which is why the text still says
         // "(primary)". With neither adapter nor monitor the "on" line is left out.
         DisplayFacts screen = m->displays.displays[0];
         screen.name = ":0 screen 0";
         screen.adapter.clear();
         screen.monitor.clear();
         m->displays.displays = {screen};
       },
       "displays", "/displays/0/adapter", nullptr, ":0 screen 0  (primary)\n    mode             ",
       "<span class=\"badge okay\">primary</span></td><td></td>", "    on  "},
      {"a display of a known adapter on no known monitor",
       [](FakeMachineQuery* m) { m->displays.displays[1].monitor.clear(); }, "displays",
       "/displays/1/monitor", nullptr, "    on               NVIDIA GeForce RTX 3060 Laptop GPU\n",
       "<td>NVIDIA GeForce RTX 3060 Laptop GPU</td>"},
      {"a monitor on an adapter of no name",
       [](FakeMachineQuery* m) { m->displays.displays[1].adapter.clear(); }, "displays",
       "/displays/1/adapter", nullptr, "    on               monitor DELL U2720Q\n",
       "<td><span class=\"null\">monitor</span> DELL U2720Q</td>"},
      {"a list with no display in it",
       [](FakeMachineQuery* m) {
         // As with the adapters, no display at all is an empty array with a reason, and the page
         // names the source.
         m->displays.source = "the X display :0";
         m->displays.displays.clear();
         m->displays.why = "the X display has no screen";
       },
       "displays", "/displays", Json::array(),
       "displays           none: the X display has no screen",
       "from the X display :0</p><p class=\"empty\">the X display has no screen</p>"},

      // The language settings with a remark, and the library of each flavour.
      {"a locale with a remark",
       [](FakeMachineQuery* m) {
         // Here the reason is a remark on a locale that is known: it follows the value and does
         // not replace it.
         m->details.locale = "C";
         m->details.localeWhy = "LANG is not set";
       },
       "system", "/locale/why", "LANG is not set", "C, UI language en-US (LANG is not set)",
       "C &middot; UI language en-US <span class=\"null\">LANG is not set</span>"},
      {"a library built with MSVC",
       [](FakeMachineQuery* m) { m->library.flavour = "windows-msvc"; }, "library", "/flavour",
       "windows-msvc",
       "windows-msvc  (Microsoft C++ ABI: modules built with cl.exe or clang-cl)\n  build identity "
       "    9E1A0C3B52D4F6A7B8C9D0E1F2A3B4C51  (the PDB's GUID and age: the symbol store's folder)",
       "<code>9E1A0C3B52D4F6A7B8C9D0E1F2A3B4C51</code> <span class=\"null\">the PDB&#39;s GUID and "
       "age: the symbol store&#39;s folder</span>"},
      {"a library of a flavour the loader does not name",
       [](FakeMachineQuery* m) { m->library.flavour.clear(); }, "library", "/flavour", "",
       "(what its symbols are found by)",
       "<span class=\"null\">what its symbols are found by</span>"},
      {"a library without a product version",
       [](FakeMachineQuery* m) { m->library.productVersion.clear(); }, "library", "/productVersion",
       nullptr, "version            1.0.0.0 (from the version resource)",
       "<strong>1.0.0.0</strong> <span class=\"null\">from the version resource</span>",
       "product version"},
  };
  for (const MachineStateCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachineQuery machine = TwoAdapterMachine();
    c.change(&machine);
    const Json report = ReportOf(machine);
    const Json& section = report[c.section];
    const Json::json_pointer pointer(c.pointer);
    // Null in the table accepts two forms. After resize(1), for instance, /adapters/1 is not in
    // the array at all, while other members may be there and hold null. contains has to come
    // first, because looking up an absent place in a const Json is not allowed.
    if (c.value.is_null())
      EXPECT_TRUE(!section.contains(pointer) || section[pointer].is_null()) << section.dump(1);
    else
      EXPECT_EQ(section.value(pointer, Json()), c.value) << section.dump(1);

    // The text is made from the same report whose JSON was just checked, so a difference between
    // the two comes from the text function.
    const std::string text = TextSection(report, c.section);
    EXPECT_TRUE(Contains(text, c.inText)) << c.inText << "\nin\n" << text;
    if (c.notInText != nullptr) {
      EXPECT_FALSE(Contains(text, c.notInText)) << text;
    }
    // Only the section is searched. An adapter's name, for example, may stand in other sections
    // too, and finding it there would prove nothing.
    const std::string page = PageSection(ReportHtml(report), c.section);
    EXPECT_TRUE(Contains(page, c.inPage)) << c.inPage << "\nin\n" << page;
  }
}

struct VendorCase {
  uint32_t id;
  const char* name;  // null: none known
};

// The adapters of virtual machines and of the less common makers are named
// by their maker; an ID that no maker of graphics has is shown bare.
TEST(MachineStates, AnAdaptersMakerIsNamedByItsPciId) {
  const VendorCase cases[] = {
      {0x1002, "AMD"},
      {0x10DE, "NVIDIA"},
      {0x8086, "Intel"},
      {0x1414, "Microsoft"},
      {0x15AD, "VMware"},
      {0x80EE, "VirtualBox"},
      {0x1AF4, "Red Hat (virtio)"},
      {0x1234, "QEMU"},
      {0x1A03, "ASPEED"},
      {0x5143, "Qualcomm"},
      {0x106B, "Apple"},
      {0x1B36, nullptr},
  };
  for (const VendorCase& c : cases) {
    FakeMachineQuery machine = TwoAdapterMachine();
    // With a single adapter left, a match below can only come from the one whose vendor is
    // changed. Its device ID stays 0x2520, which the text is searched for along with the vendor.
    machine.adapters.adapters.resize(1);
    machine.adapters.adapters[0].vendorId = c.id;
    const Json report = ReportOf(machine);
    // "0x", four digits and the ending NUL take 7 bytes, as no ID in the table is above 0xFFFF. A
    // longer one would be cut to fit and no longer match.
    char id[8];
    snprintf(id, sizeof(id), "0x%04X", static_cast<unsigned>(c.id));
    const Json& adapter = report["adapters"]["adapters"][0];
    EXPECT_EQ(adapter["vendorId"], id);
    // A maker that is not known is null in the JSON, not an empty name.
    EXPECT_EQ(adapter["vendorName"], c.name != nullptr ? Json(c.name) : Json()) << id;
    // For 0x10DE the text looked for is "vendor 0x10DE (NVIDIA), device 0x2520", for 0x1B36 it is
    // "vendor 0x1B36, device 0x2520". The comma straight after the ID shows that no empty brackets
    // are left there.
    const std::string named = c.name != nullptr ? std::string(" (") + c.name + ")" : "";
    EXPECT_TRUE(Contains(AdaptersText(report["adapters"]),
                         std::string("vendor ") + id + named + ", device 0x2520"))
        << id;
    const std::string page = PageSection(ReportHtml(report), "adapters");
    // The name goes through HtmlText, so that it is compared in the form a page holds it. Without
    // a name the line break must follow the ID at once.
    EXPECT_TRUE(Contains(page, std::string("<code>") + id + "</code>" +
                                   (c.name != nullptr ? " " + HtmlText(c.name) : "") +
                                   "<br>device"))
        << id << "\n"
        << page;
  }
}

// `fromContext` tells texts read from a live context from texts handed in. Only the first can say
// that there are 0 extensions; for the second their number is not known.
struct ContextCase {
  const char* name;
  DriverTexts texts;
  bool fromContext;
  const char* inText;
  const char* inPage;
};

// What the context told beside its three texts, or why it told nothing, in
// the GPU section's text and page alike.
TEST(MachineStates, TheContextsProfileAndExtensionsOrWhyNot) {
  // Each of the two lacks one thing: `none` has a profile but no extensions and a reason for that,
  // `noProfile` has an extension but no profile.
  DriverTexts none;
  none.profile = "core";
  none.detailsWhy = "the context lists no extensions";
  DriverTexts noProfile;
  noProfile.extensions = {"GL_KHR_debug"};
  const ContextCase cases[] = {
      {"a context that lists no extensions", none, true,
       "extensions         0 (the context lists no extensions)\n",
       "<th>extensions</th><td>0 extensions <span class=\"null\">the context lists no "
       "extensions</span></td>"},
      {"a context whose profile is not known", noProfile, true, "profile            not known\n",
       "<th>profile</th><td><span class=\"null\">not known</span></td>"},
      {"texts given, not read", DriverTexts{}, false,
       "extensions         not known: the texts were given, not read from a context\n",
       "<th>extensions</th><td><span class=\"null\">the texts were given, not read from a "
       "context</span></td>"},
  };
  for (const ContextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReportParts parts = TwoAdapterReport();
    // The sample's GPU part may already hold these two members. They are taken out so that what is
    // found below was put there by AddContextDetails.
    parts.gpu.erase("profile");
    parts.gpu.erase("extensions");
    AddContextDetails(c.texts, c.fromContext, &parts.gpu);
    const Json report = BuildReportJson(parts);
    // This holds for texts that were given as well: their profile is empty, so it is null in the
    // report.
    EXPECT_EQ(report["gpu"]["profile"].is_null(), c.texts.profile.empty());
    const std::string text = ContextDetailsText(report["gpu"]);
    EXPECT_TRUE(Contains(text, c.inText)) << text;
    const std::string page = PageSection(ReportHtml(report), "gpu");
    EXPECT_TRUE(Contains(page, c.inPage)) << page;
  }
}

}  // namespace
}  // namespace zn::zninfo
