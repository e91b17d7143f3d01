// machine_html.cpp - the page's sections for the problems found and the
// machine's facts, and the folded text report. Every text goes through
// HtmlText (report_html.cpp), like the rest of the page.

#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// What this returns is already page markup, so it is joined into the HTML as it is.
std::string H(const Json& object, const char* key) { return HtmlText(StringMember(object, key)); }

// `kind` becomes a second class beside `badge`, which picks the colour through rules such as
// .badge.okay in MachineStyle. An empty `kind` leaves the plain badge, as for "not known".
std::string Badge(const char* kind, const std::string& text) {
  return std::string("<span class=\"badge ") + kind + "\">" + text + "</span>";
}

// `text` is joined in as markup, so callers pass either a constant or something that H has already
// escaped.
std::string Why(const std::string& text) { return "<span class=\"null\">" + text + "</span>"; }

// One table of rows of cells.
struct Table {
  // Once the constructor has run, this holds an open tbody to which rows can be added; the closing
  // tags come from Done.
  std::string html = "<table class=\"facts\"><thead><tr>";
  // The heads are written as they are, without HtmlText, so they must be constants that are valid
  // markup.
  explicit Table(std::initializer_list<const char*> heads) {
    for (const char* head : heads) html += std::string("<th>") + head + "</th>";
    html += "</tr></thead><tbody>";
  }
  // Cells are finished markup and are not escaped here. Nothing pads a short row, so a caller must
  // give as many cells as there were heads, in the same order.
  void Row(std::initializer_list<std::string> cells) {
    html += "<tr>";
    for (const std::string& cell : cells) html += "<td>" + cell + "</td>";
    html += "</tr>";
  }
  // Returns a closed copy and leaves `html` open, so a row added afterwards is not in a result
  // taken earlier.
  std::string Done() { return html + "</tbody></table>"; }
};

// Labels and values are both written as markup, so a value needs H or HtmlText before it gets
// here. Each call makes a table of its own.
std::string KeyValues(std::initializer_list<std::pair<const char*, std::string>> rows) {
  std::string html = "<table class=\"kv\">";
  for (const auto& [label, value] : rows)
    html += std::string("<tr><th>") + label + "</th><td>" + value + "</td></tr>";
  return html + "</table>";
}

// Stands in for a whole adapter or display section that could not be asked for. It adds one to the
// caller's count, so it must be called once per section shown.
std::string NotListed(const Json& j, size_t* warnings) {
  ++*warnings;
  return "<div class=\"warn\">" + Badge("", "not known") + H(j, "why") + " <span class=\"null\">(" +
         H(j, "source") + ")</span></div>";
}

// Whose the facts are where they are not the machine's own (Wine's).
std::string StandInHtml(const Json& j) {
  // A const operator[] requires the key to exist. AdaptersJson and DisplaysJson therefore have to
  // write `standIn` even when there is none, as null.
  return j["standIn"].is_string() ? "<div class=\"standin\">" + Badge("note", "made up") + "by " +
                                        H(j, "standIn") + "</div>"
                                  : std::string();
}

// AdapterJson writes the vendor, device, subsystem and revision members together or not at all, so
// `vendorId` alone tells whether the rest can be read. Without it there is `idsWhy`.
std::string AdapterIds(const Json& a) {
  if (!a.contains("vendorId")) return Why(H(a, "idsWhy"));
  const std::string vendor = StringMember(a, "vendorName");
  return "<code>" + H(a, "vendorId") + "</code>" + (vendor.empty() ? "" : " " + HtmlText(vendor)) +
         "<br>device <code>" + H(a, "deviceId") + "</code> &middot; rev <code>" + H(a, "revision") +
         "</code><br><span class=\"null\">subsystem</span> <code>" + H(a, "subsystemId") +
         "</code>";
}

// Unknown memory is a missing member, which keeps it apart from an adapter that reports 0 bytes.
std::string AdapterMemory(const Json& a) {
  if (!a.contains("memory")) return Why("not known");
  const Json& m = a["memory"];
  // value() returns the type of its default. With a plain 0 it would read an int, and 8 GiB
  // (8589934592 bytes) would come out as 0 where int has 32 bits, so the defaults are uint64_t.
  return "<strong>" + MemoryText(m.value("dedicatedVideo", uint64_t{0})) + "</strong> video<br>" +
         MemoryText(m.value("sharedSystem", uint64_t{0})) + " shared<br><span class=\"null\">" +
         MemoryText(m.value("dedicatedSystem", uint64_t{0})) + " system</span>";
}

// The driver version and the kernel driver are shown independently of each other: an adapter can
// have a reason in place of its version and still name its kernel driver and bus.
std::string AdapterDriver(const Json& a) {
  std::string html;
  const Json driver = a.value("driver", Json::object());
  // `date` is looked up only inside this branch because AdapterJson writes it only beside a
  // version; the other form of the object holds `version` as null and a `why`.
  if (driver["version"].is_string())
    html = "<code>" + H(driver, "version") + "</code>" +
           (driver["date"].is_string() ? "<br>dated " + H(driver, "date") : "") +
           "<br><span class=\"null\">from " + H(driver, "source") + "</span>";
  else
    html = Why(H(driver, "why"));
  // AdapterJson writes `kernelDriver` and `busId` as a pair, so finding one key means that both
  // can be read. Either may be null: a bus ID without a driver reads "none" at that ID.
  if (a.contains("kernelDriver"))
    html += "<br>kernel driver <code>" +
            (a["kernelDriver"].is_string() ? H(a, "kernelDriver") : std::string("none")) +
            "</code>" + (a["busId"].is_string() ? " at <code>" + H(a, "busId") + "</code>" : "");
  return html;
}

}  // namespace

// Adds to `*warnings` and does not reset it, so one counter can run through several sections. A
// value that is not an array gives the same line as an empty list.
std::string ProblemsHtml(const Json& problems, size_t* warnings) {
  if (!problems.is_array() || problems.empty())
    return "<ul class=\"headline\"><li>" + Badge("okay", "ok") + "No problems found</li></ul>";
  std::string html = "<ul class=\"problems\">";
  for (const Json& p : problems) {
    // The severity is the badge's text and also the class that the colours hang on: MachineStyle
    // has li.error and li.warning, and an item with another severity keeps the blue of the plain
    // li rule.
    const std::string severity = StringMember(p, "severity");
    // Notes are shown but not counted.
    if (severity != "note") ++*warnings;
    html +=
        "<li class=\"" + HtmlText(severity) + "\">" + Badge(severity.c_str(), severity) +
        H(p, "text") +
        (p["fix"].is_string() ? "<div class=\"fix\"><strong>Fix:</strong> " + H(p, "fix") + "</div>"
                              : "") +
        "</li>";
  }
  return html + "</ul>";
}

// Three results are kept apart: not listed (a warning with its reason), listed but empty (the
// reason alone), and a table, which may still be followed by a reason.
std::string AdaptersHtml(const Json& j, size_t* warnings) {
  if (!j.is_object() || !j.value("listed", false)) return NotListed(j, warnings);
  const Json adapters = j.value("adapters", Json::array());
  std::string html = "<p class=\"sub\">" + HtmlText(std::to_string(adapters.size())) +
                     (adapters.size() == 1 ? " adapter" : " adapters") + ", from " +
                     H(j, "source") + "</p>";
  // An empty list is an answer and not a failure, so `*warnings` stays as it was.
  if (adapters.empty()) return html + "<p class=\"empty\">" + H(j, "why") + "</p>";
  html += StandInHtml(j);
  const bool standIn = j["standIn"].is_string();
  Table table({"#", "Adapter", "Vendor, device", "Memory", "Driver"});
  size_t number = 0;
  for (const Json& a : adapters) {
    const bool software = a.value("software", false);
    // Numbers start at 0, as in AdaptersText, so that row 1 here is "adapter 1" in the text
    // report.
    table.Row({std::to_string(number++),
               "<strong>" + H(a, "name") + "</strong>" +
                   (software ? "<br>" + Badge("note", "software adapter") : "") +
                   (standIn ? "<br>" + Badge("note", "Wine's own") : ""),
               AdapterIds(a), AdapterMemory(a), AdapterDriver(a)});
  }
  html += table.Done();
  if (j["why"].is_string()) html += "<div class=\"warn\">" + H(j, "why") + "</div>";
  return html;
}

// Follows the same order as AdaptersHtml: not listed, then empty, then the table. A missing mode
// or DPI puts its reason into the cell and does not add to `*warnings`.
std::string DisplaysHtml(const Json& j, size_t* warnings) {
  if (!j.is_object() || !j.value("listed", false)) return NotListed(j, warnings);
  const Json displays = j.value("displays", Json::array());
  std::string html = "<p class=\"sub\">from " + H(j, "source") + "</p>";
  if (displays.empty()) return html + "<p class=\"empty\">" + H(j, "why") + "</p>";
  html += StandInHtml(j);
  const bool standIn = j["standIn"].is_string();
  Table table({"Display", "Adapter, monitor", "Resolution", "Refresh", "Colour", "Scale"});
  for (const Json& d : displays) {
    // DisplayJson writes the size, refresh rate and colour depth together, so `width` stands for
    // them all. `refreshHz` may be looked up only after this test, since without a mode its key is
    // not there.
    const bool mode = d.contains("width");
    // A mode without a refresh rate gives `modeWhy` in the Refresh cell. Without a mode that
    // reason is already in the Resolution cell, so Refresh and Colour just say "not known".
    table.Row(
        {"<code>" + H(d, "name") + "</code>" +
             (d.value("primary", false) ? "<br>" + Badge("okay", "primary") : "") +
             (standIn ? "<br>" + Badge("note", "Wine's own") : ""),
         // A monitor without its adapter's name says what it is, as the text does.
         d["adapter"].is_string()
             ? H(d, "adapter") + (d["monitor"].is_string() ? "<br>" + H(d, "monitor") : "")
         : d["monitor"].is_string() ? Why("monitor") + " " + H(d, "monitor")
                                    : std::string(),
         mode ? "<strong>" + std::to_string(d.value("width", 0u)) + " &times; " +
                    std::to_string(d.value("height", 0u)) + "</strong>"
              : Why(H(d, "modeWhy")),
         mode && d["refreshHz"].is_number() ? std::to_string(d.value("refreshHz", 0u)) + " Hz"
                                            : Why(mode ? H(d, "modeWhy") : "not known"),
         mode ? std::to_string(d.value("bitsPerPixel", 0u)) + " bits per pixel" : Why("not known"),
         d["dpi"].is_number() ? "<strong>" + std::to_string(d.value("scalePercent", 0u)) +
                                    " %</strong> (" + std::to_string(d.value("dpi", 0u)) +
                                    " DPI)<br><span class=\"null\">" + H(d, "dpiSource") + "</span>"
                              : Why(H(d, "dpiWhy"))});
  }
  return html + table.Done();
}

// A fact that is missing here does not count as a warning; its reason takes its place in the row.
std::string DetailsHtml(const Json& s, size_t* warnings) {
  (void)warnings;
  std::string html = KeyValues({{"system", H(s, "summary")}});
  if (s.contains("kernel")) html += KeyValues({{"kernel", "<code>" + H(s, "kernel") + "</code>"}});
  // DetailsJson writes `cpu`, `memory`, `codePages` and `locale` together, so `cpu` stands for all
  // four.
  if (!s.contains("cpu")) return html;
  const Json cpu = s.value("cpu", Json::object());
  const Json memory = s.value("memory", Json::object());
  const Json pages = s.value("codePages", Json::object());
  const Json locale = s.value("locale", Json::object());
  // For memory and code pages the first member decides the row, since DetailsJson writes the
  // second only when the first is a number. The processor's brand and count are independent, so
  // the count can follow a reason for the missing brand. A locale can have its `why` beside it as
  // well.
  return html +
         KeyValues(
             {{"processor",
               (cpu["brand"].is_string() ? H(cpu, "brand") : Why(H(cpu, "why"))) +
                   (cpu["logicalProcessors"].is_number()
                        ? " &middot; " + std::to_string(cpu.value("logicalProcessors", 0u)) +
                              " logical processors"
                        : std::string())},
              {"memory", memory["total"].is_number()
                             ? MemoryText(memory.value("total", uint64_t{0})) + " in all, " +
                                   MemoryText(memory.value("available", uint64_t{0})) + " available"
                             : Why(H(memory, "why"))},
              {"code pages", pages["ansi"].is_number()
                                 ? "ANSI " + std::to_string(pages.value("ansi", 0u)) +
                                       " &middot; OEM " + std::to_string(pages.value("oem", 0u))
                                 : Why(H(pages, "why"))},
              {"locale", locale["locale"].is_string()
                             ? H(locale, "locale") + " &middot; UI language " +
                                   H(locale, "uiLanguage") +
                                   (locale["why"].is_string() ? " " + Why(H(locale, "why")) : "")
                             : Why(H(locale, "why"))}});
}

// MoveMachineFacts leaves null here when the status had no library file, and that reads "not
// known" without counting. A library file without a version adds one warning.
std::string LibraryFileHtml(const Json& j, size_t* warnings) {
  if (!j.is_object()) return Why("not known");
  // Decides which keys exist: `productVersion` and `versionSource` are written only beside a
  // version, `versionWhy` only without one.
  const bool version = j["fileVersion"].is_string();
  if (!version) ++*warnings;
  // The product version is shown only where it differs from the file version. `size` likewise
  // stands for `lastWrite`, as LibraryFileJson writes both or else `fileWhy`.
  return KeyValues(
      {{"file", "<code>" + H(j, "path") + "</code>"},
       {"version",
        version ? "<strong>" + H(j, "fileVersion") + "</strong>" +
                      (j["productVersion"].is_string() &&
                               StringMember(j, "productVersion") != StringMember(j, "fileVersion")
                           ? " &middot; product " + H(j, "productVersion")
                           : "") +
                      " <span class=\"null\">from " + H(j, "versionSource") + "</span>"
                : Badge("", "not known") + H(j, "versionWhy")},
       {"flavour", HtmlText(FlavourText(StringMember(j, "flavour")))},
       {"build identity", j["buildIdentity"].is_string()
                              ? "<code>" + H(j, "buildIdentity") + "</code> <span class=\"null\">" +
                                    HtmlText(SymbolsBy(j)) + "</span>"
                              : Why("not known")},
       {"size, written", j.contains("size") ? HtmlText(SizeText(j.value("size", uint64_t{0}))) +
                                                  " &middot; " + H(j, "lastWrite")
                                            : Why(H(j, "fileWhy"))}});
}

// The page's counterpart of ContextDetailsText, reading the members that AddContextDetails wrote.
// A section without them gives an empty string, so the caller can append the result in either
// case.
std::string GpuContextHtml(const Json& gpu) {
  if (!gpu.contains("extensions")) return {};
  const Json& extensions = gpu["extensions"];
  std::string html = "<table class=\"kv\"><tr><th>profile</th><td>" +
                     (gpu["profile"].is_string() ? H(gpu, "profile") : Why("not known")) +
                     "</td></tr><tr><th>extensions</th><td>";
  // A null count means that the texts were given and there is no list to show.
  if (!extensions["count"].is_number())
    return html + Why(H(extensions, "why")) + "</td></tr></table>";
  const size_t count = extensions["count"].get<size_t>();
  // None listed, and why: as the text says it.
  if (count == 0) return html + "0 extensions " + Why(H(extensions, "why")) + "</td></tr></table>";
  // The list is folded behind its count, and MachineStyle limits the height of .ext, so a long
  // list does not push the rest of the page down.
  html += "<details><summary>" + std::to_string(count) + " extensions</summary><div class=\"ext\">";
  // get<std::string>() throws on an element that is not a string, so such an element is shown as
  // its JSON text instead.
  for (const Json& name : extensions.value("list", Json::array()))
    html +=
        "<code>" + HtmlText(name.is_string() ? name.get<std::string>() : name.dump()) + "</code> ";
  return html + "</div></details></td></tr></table>";
}

// Each line gets exactly one line end: "a\n\nb" gives "a", an empty line and "b", and the last
// line gains an end that it did not have. A text that already ends in one gains no empty line.
std::string CopyableTextHtml(const std::string& text) {
  // Line by line: the page shows a line end inside a text as \x0A, but the
  // text's own line ends must stay.
  std::string lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // Without this, a last line with no line end would leave `end` at npos, `end + 1` would wrap
    // round to 0 and the loop would start again from the top.
    if (end == std::string::npos) end = text.size();
    lines += HtmlText(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return "<section id=\"text\"><h2>The report as text</h2><details><summary>The whole text "
         "report, to copy into a ticket</summary><pre class=\"copy\">" +
         lines + "</pre></details></section>\n";
}

// The selectors are tied to the class names that the functions above write, so a class must be
// renamed in both places. The pointer is to a string literal and stays valid throughout the
// program.
const char* MachineStyle() {
  return R"css(
ul.problems{list-style:none;margin:0;padding:0}
ul.problems li{padding:7px 10px;margin:0 0 6px;border-radius:6px;background:#ddf4ff;border-left:4px solid #0969da}
ul.problems li.error{background:#ffebe9;border-left-color:#cf222e}
ul.problems li.warning{background:#fff8c5;border-left-color:#bf8700}
.fix{margin:3px 0 0;color:#3d444d;font-size:13.5px}
.badge.error{background:#cf222e}
.badge.note{background:#0969da}
.badge.okay{background:#1a7f37}
div.standin{margin:0 0 8px;padding:4px 8px;border-radius:4px;background:#ddf4ff;color:#0a3069}
table.facts td{padding:6px 8px}
table.facts tbody tr:nth-child(even) td{background:#f6f8fa}
.ext{max-height:16em;overflow:auto;margin:6px 0 0;line-height:1.9}
.ext code{display:inline-block;margin:0 4px 0 0;padding:0 5px;background:#eef1f4;border-radius:4px;font-size:12px}
pre.copy{white-space:pre;overflow:auto;max-height:40em;margin:8px 0 0;padding:10px 12px;background:#f6f8fa;border:1px solid #d1d9e0;border-radius:6px;font-size:12.5px;user-select:all}
)css";
}

}  // namespace zn::zninfo
