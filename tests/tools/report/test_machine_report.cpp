// test_machine_report.cpp - the machine's facts in the report, the problems
// found, --redact, the context's details and the DRM cards of a made-up sysfs.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/machine/fake_machine.h"
#include "tools/report/report_sample.h"
#include "zninfo/machine/gl_details.h"
#include "zninfo/output/json_text.h"
#include "zninfo/report/gpu_section.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"
#include "zninfo/report/redact.h"

namespace zn::zninfo {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// --- The problems found -----------------------------------------------------

// A report in which nothing is wrong: logging on to a free file, a clean
// settings file, a hardware renderer.
Json CleanReport() {
  ReportParts parts;
  parts.status = HealthyStatus();
  parts.status["log"]["folder"] = {{"path", "C:\\gpu_bug"}, {"exists", true}};
  parts.check = {{"state", "read"}, {"warnings", Json::array()}, {"lines", Json::array()}};
  parts.gpu = {{"vendor", "NVIDIA Corporation"},
               {"renderer", "NVIDIA GeForce RTX 3060/PCIe/SSE2"},
               {"version", "4.6.0 NVIDIA 536.23"}};
  LogFileInfo file;
  file.name = "gpu-2.txt";
  file.size = 4000;
  file.access = LogFileAccess::kFree;
  parts.logFiles = LogFilesJson("C:\\gpu_bug", true, "", {file}, "gpu-2.txt");
  return BuildReportJson(parts);
}

// Wine's DXGI without a GPU: its default adapter.
AdapterList WineStandIn() {
  AdapterList list;
  list.listed = true;
  list.source = "DXGI";
  list.standIn = "Wine 8.0: its DXGI names an adapter of its own choosing";
  AdapterFacts a;
  a.name = "NVIDIA GeForce GTX 470";
  a.idsKnown = true;
  a.vendorId = 0x10DE, a.deviceId = 0x06CD;
  list.adapters = {a};
  return list;
}

AdapterList OnlyAdapter(size_t which) {
  AdapterList list = TwoAdapterMachine().Adapters();
  list.adapters = {list.adapters[which]};
  return list;
}

struct ProblemCase {
  const char* name;
  void (*spoil)(Json* report);
  const char* code;
  const char* severity;
  const char* inText;  // a part of the problem's text
  bool hasFix;
  const char* inFix = nullptr;  // a part of the fix, where it depends on the cause
};

const ProblemCase kProblemCases[] = {
    {"MakerFolderMissing", [](Json* r) { (*r)["status"]["makerFolder"]["exists"] = false; },
     "maker-folder-missing", "error", "does not exist", true},
    // As the status gives it: the missing folder also makes the log unwritable,
    // which is the same fault and no second problem.
    {"MakerFolderMissingAndLogUnwritable",
     [](Json* r) {
       (*r)["status"]["makerFolder"]["exists"] = false;
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem",
            "the maker folder C:\\Tessarin2 does not exist, and the library never "
            "makes it"},
           {"why", nullptr}};
     },
     "maker-folder-missing", "error", "does not exist", true},
    {"LogFolderUnwritable",
     [](Json* r) {
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem", "the log folder C:\\gpu_bug cannot be made in C:\\Tessarin2"},
           {"why", "Access is denied."}};
     },
     "folder-unwritable", "error",
     "cannot write its log: the log folder C:\\gpu_bug cannot be made in C:\\Tessarin2: Access "
     "is denied.",
     true},
    {"LogFileUnwritable",
     [](Json* r) {
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem", "the log file cannot be made in C:\\gpu_bug"},
           {"why", nullptr}};
     },
     "folder-unwritable", "error", "cannot write its log: the log file cannot be made in", true},
    {"LogFolderIsAFile",
     [](Json* r) {
       (*r)["status"]["log"]["folder"]["isFolder"] = false;
       (*r)["status"]["log"]["writable"] = {
           {"ok", false},
           {"problem", "the log folder C:\\gpu_bug is a file, not a folder"},
           {"why", nullptr},
           {"reason", "not-a-folder"}};
     },
     "folder-unwritable", "error", "C:\\gpu_bug is a file, not a folder", true,
     "move the file C:\\gpu_bug away"},
    {"SettingsNotRead",
     [](Json* r) {
       (*r)["status"]["settingsFile"]["state"] = "not-read";
       (*r)["status"]["settingsFile"]["reason"] = "utf-16";
       (*r)["status"]["settingsFile"]["why"] = "it is saved as UTF-16";
     },
     "settings-not-read", "error", "reads nothing from", true},
    {"LogFileHeld", [](Json* r) { (*r)["status"]["log"]["file"]["heldByAnotherProcess"] = true; },
     "log-file-held", "error", "held by another process", true},
    {"LogFileUnopenable",
     [](Json* r) { (*r)["status"]["log"]["file"]["openProblem"] = "Access is denied (error 5)"; },
     "log-file-unopenable", "error", "cannot be opened for writing", true},
    {"SettingsLineWarning",
     [](Json* r) {
       (*r)["check"]["lines"] = {
           {{"line", 3},
            {"warnings",
             {{{"code", "unknown-key"}, {"message", "unknown key \"gpu.trace_al\""}}}}}};
     },
     "settings-warning", "warning", "line 3: unknown key \"gpu.trace_al\"", true},
    {"SettingsFileWarning",
     [](Json* r) {
       (*r)["check"]["warnings"] = {{{"code", "nul-byte"}, {"message", "the file holds a NUL"}}};
     },
     "settings-warning", "warning", "the file holds a NUL", true},
    {"IndexRefused",
     [](Json* r) { (*r)["status"]["log"]["index"]["refusal"] = "holds ':' at offset 1"; },
     "index-refused", "warning", "zn_index is refused", true},
    {"LogFileLarge",
     [](Json* r) {
       (*r)["logFiles"]["files"][0]["size"] = 1048577;
       (*r)["logFiles"]["files"][0]["emptiedAtNextStart"] = true;
     },
     "log-file-large", "warning", "the next start empties it: attach it now", true},
    {"LogFileLargeUnlisted",
     [](Json* r) {
       (*r)["logFiles"]["files"] = Json::array();
       (*r)["status"]["log"]["emptiedAtNextStart"] = true;
     },
     "log-file-large", "warning", "the next start empties it: attach it now", true},
    {"Llvmpipe", [](Json* r) { (*r)["gpu"]["renderer"] = "llvmpipe (LLVM 15.0.6, 256 bits)"; },
     "software-renderer", "warning", "no hardware acceleration", true},
    {"AdapterMismatch", [](Json* r) { (*r)["adapters"] = AdaptersJson(OnlyAdapter(1)); },
     "adapter-mismatch", "warning",
     "DXGI names the adapter \"Intel(R) UHD Graphics\", but the OpenGL renderer \"NVIDIA "
     "GeForce RTX 3060/PCIe/SSE2\" is NVIDIA's",
     true},
    {"LoggingOff", [](Json* r) { (*r)["status"]["config"]["traceLevel"] = 0; }, "logging-off",
     "note", "Logging is off", true},
    {"Console", [](Json* r) { (*r)["status"]["config"]["console"] = true; }, "console-log", "note",
     "console window", true},
    {"NoContext",
     [](Json* r) {
       (*r)["gpu"] = {{"error", "no OpenGL context: no display"}};
     },
     "no-gl-context", "note", "no display", false},
};

TEST(Problems, ACleanReportHasNone) {
  EXPECT_EQ(ProblemsJson(CleanReport()), Json::array());
  EXPECT_EQ(ProblemsText(Json::array()), "  none found\n");
  // Where the system cannot tell who holds the log (Wine), that is no problem.
  Json unknown = CleanReport();
  unknown["status"]["log"]["file"]["heldByAnotherProcess"] = nullptr;
  EXPECT_EQ(ProblemsJson(unknown), Json::array());
  // zninfo's own log, however large, is no part of the case.
  Json own = CleanReport();
  own["logFiles"]["files"].push_back({{"name", "gpu-zninfo.txt"},
                                      {"path", "C:\\gpu_bug\\gpu-zninfo.txt"},
                                      {"size", 2000000},
                                      {"emptiedAtNextStart", true},
                                      {"zninfosOwn", true}});
  EXPECT_EQ(ProblemsJson(own), Json::array());
  // gpu.info alone (trace level 1) is logging on.
  Json info = CleanReport();
  info["status"]["config"]["traceLevel"] = 1;
  EXPECT_EQ(ProblemsJson(info), Json::array());
}

TEST(Problems, EachProblemIsRaisedWithItsSeverityAndFix) {
  for (const ProblemCase& c : kProblemCases) {
    Json report = CleanReport();
    c.spoil(&report);
    const Json problems = ProblemsJson(report);
    EXPECT_EQ(problems.size(), 1u) << c.name << ": " << problems.dump();
    if (problems.size() != 1) continue;
    EXPECT_EQ(problems[0]["code"], c.code) << c.name;
    EXPECT_EQ(problems[0]["severity"], c.severity) << c.name;
    EXPECT_TRUE(Contains(problems[0]["text"], c.inText)) << c.name << ": " << problems[0]["text"];
    EXPECT_EQ(problems[0]["fix"].is_string(), c.hasFix) << c.name;
    if (c.inFix != nullptr) {
      EXPECT_TRUE(Contains(StringMember(problems[0], "fix"), c.inFix))
          << c.name << ": " << problems[0]["fix"];
    }
  }
}

TEST(Problems, ErrorsComeFirstAndTheReportCarriesTheList) {
  ReportParts parts = TwoAdapterReport();
  parts.status["log"]["file"]["heldByAnotherProcess"] = true;
  const Json report = BuildReportJson(parts);
  std::vector<std::string> codes;
  for (const Json& p : report["problems"]) codes.push_back(p["code"]);
  // The held file (an error) before the mistyped key and the large log.
  EXPECT_EQ(codes,
            (std::vector<std::string>{"log-file-held", "settings-warning", "log-file-large"}));
  const std::string text = ProblemsText(report["problems"]);
  EXPECT_TRUE(Contains(text, "  ERROR    The log file")) << text;
  EXPECT_TRUE(Contains(text, "           fix: close the other process")) << text;
  const std::string page = ReportHtml(report);
  EXPECT_TRUE(Contains(page, "<section id=\"problems\" data-warnings=\"3\"")) << page;
  EXPECT_TRUE(Contains(page, "<li class=\"error\"><span class=\"badge error\">error</span>"));

  // A note found before a warning still comes after it.
  Json notes = CleanReport();
  notes["status"]["config"]["traceLevel"] = 0;
  notes["gpu"]["renderer"] = "llvmpipe (LLVM 15.0.6, 256 bits)";
  codes.clear();
  for (const Json& p : ProblemsJson(notes)) codes.push_back(p["code"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"software-renderer", "logging-off"}));
}

struct AdapterPairCase {
  const char* name;
  AdapterList adapters;
  const char* vendor;
  const char* renderer;
  const char* inText;  // null: no problem raised
};

// The adapter that the system names against the renderer that draws.
TEST(Problems, AnAdapterThatIsNotTheRendererIsRaised) {
  const AdapterPairCase cases[] = {
      {"Wine's stand-in over llvmpipe", WineStandIn(), "Mesa/X.org",
       "llvmpipe (LLVM 15.0.6, 256 bits)",
       "DXGI names the adapter \"NVIDIA GeForce GTX 470\", but the OpenGL renderer \"llvmpipe "
       "(LLVM 15.0.6, 256 bits)\" draws in software: the adapter is Wine's stand-in"},
      {"NVIDIA over an AMD renderer", OnlyAdapter(0), "AMD", "AMD Radeon RX 6800 (radeonsi)",
       "is AMD's: the application's OpenGL does not draw on that adapter"},
      {"GDI Generic behind two cards", TwoAdapterMachine().Adapters(), "Microsoft Corporation",
       "GDI Generic",
       "the adapters \"NVIDIA GeForce RTX 3060 Laptop GPU\", \"Intel(R) UHD Graphics\", but"},
      {"NVIDIA and its renderer", OnlyAdapter(0), "NVIDIA Corporation",
       "NVIDIA GeForce RTX 3060 Laptop GPU/PCIe/SSE2", nullptr},
      {"Wine's stand-in over the host's NVIDIA", WineStandIn(), "NVIDIA Corporation",
       "NVIDIA GeForce GTX 1080/PCIe/SSE2", nullptr},
      {"the laptop's second card draws", TwoAdapterMachine().Adapters(), "Intel",
       "Mesa Intel(R) UHD Graphics (TGL GT1)", nullptr},
      {"a software adapter and a software renderer", OnlyAdapter(2), "Mesa",
       "llvmpipe (LLVM 15.0.6, 256 bits)", nullptr},
      {"a renderer of no vendor that IDs tell", OnlyAdapter(0), "VMware, Inc.",
       "SVGA3D; build: RELEASE", nullptr},
      {"no adapter known", FailingMachine().Adapters(), "Mesa", "llvmpipe", nullptr},
  };
  for (const AdapterPairCase& c : cases) {
    Json report = CleanReport();
    report["adapters"] = AdaptersJson(c.adapters);
    report["gpu"]["vendor"] = c.vendor;
    report["gpu"]["renderer"] = c.renderer;
    Json mismatch;
    for (const Json& problem : ProblemsJson(report))
      if (problem["code"] == "adapter-mismatch") mismatch = problem;
    EXPECT_EQ(mismatch.is_object(), c.inText != nullptr) << c.name << ": " << mismatch.dump();
    if (c.inText == nullptr || !mismatch.is_object()) continue;
    EXPECT_EQ(mismatch["severity"], "warning") << c.name;
    EXPECT_TRUE(Contains(mismatch["text"], c.inText)) << c.name << ": " << mismatch["text"];
  }
}

struct RendererCase {
  const char* renderer;
  bool software;
};

TEST(Problems, SoftwareRenderersAreKnownByName) {
  const RendererCase cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"GDI Generic", true},
      {"Microsoft Basic Render Driver", true},
      {"Mesa LLVMPIPE", true},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
  };
  for (const RendererCase& c : cases)
    EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// --- Redaction --------------------------------------------------------------

TEST(Redact, ReplacesTheNamesInEveryTextButNotInsideOtherWords) {
  Identity who;
  who.userName = "ana";
  who.machineName = "ANA-PC";
  who.profileFolder = "C:\\Users\\ana";
  const Redaction r = RedactionFor(who);
  EXPECT_EQ(Redact("C:\\USERS\\ANA\\AppData\\Roaming", r), "<profile>\\AppData\\Roaming");
  EXPECT_EQ(Redact("render  ana opened ana's banana on ana-pc", r),
            "render  <user> opened <user>'s banana on <machine>");
  EXPECT_EQ(Redact("Z:\\home\\ana\\build", r), "Z:\\home\\<user>\\build");
  // A user named like a placeholder's word is replaced once.
  who.userName = "user";
  EXPECT_EQ(Redact("user", RedactionFor(who)), "<user>");
  // A profile that is a drive's root says nothing.
  who.profileFolder = "C:\\";
  EXPECT_EQ(Redact("C:\\zn", RedactionFor(who)), "C:\\zn");
}

TEST(Redact, TheWholeReportInTextJsonAndPage) {
  ReportParts parts = TwoAdapterReport();
  parts.notices = {"ana: force gpu verison=2!"};
  Json report = BuildReportJson(parts);
  const std::string before = DumpJson(report);
  ASSERT_TRUE(Contains(before, "\\\\Users\\\\ana\\\\Documents"));  // the log line
  RedactReport(TwoAdapterMachine().Who(), &report);

  const std::string json = DumpJson(report);
  const std::string page = ReportHtml(report, MachineSectionsText(report));
  for (const std::string& form : {json, page, MachineSectionsText(report)}) {
    EXPECT_FALSE(Contains(form, "Users\\ana")) << form;
    EXPECT_FALSE(Contains(form, "Users\\\\ana")) << form;
    EXPECT_FALSE(Contains(form, "ANA-PC")) << form;
  }
  EXPECT_EQ(report["logTail"]["lines"][1],
            "render  profile <profile>\\Documents\\scene.bin loaded");
  EXPECT_EQ(report["notices"][0], "<user>: force gpu verison=2!");
  EXPECT_EQ(report["status"]["settingsFile"]["path"],
            "<profile>\\AppData\\Roaming\\Tessarin2\\debug.txt");
  EXPECT_EQ(report["check"]["file"], "<profile>\\AppData\\Roaming\\Tessarin2\\debug.txt");
  EXPECT_EQ(report["headline"]["redacted"], true);
  EXPECT_TRUE(Contains(page, "&lt;profile&gt;\\Documents\\scene.bin"));
}

// --- The machine's facts ----------------------------------------------------

TEST(MachineFacts, TwoAdaptersAndTwoDisplaysInJsonTextAndPage) {
  const Json report = BuildReportJson(TwoAdapterReport());
  const Json& adapters = report["adapters"]["adapters"];
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0]["vendorId"], "0x10DE");
  EXPECT_EQ(adapters[0]["vendorName"], "NVIDIA");
  EXPECT_EQ(adapters[0]["deviceId"], "0x2520");
  EXPECT_EQ(adapters[0]["subsystemId"], "0x0A6717AA");
  EXPECT_EQ(adapters[0]["memory"]["dedicatedVideo"], uint64_t{6} << 30);
  EXPECT_EQ(adapters[0]["driver"]["date"], "2023-06-16");
  EXPECT_EQ(adapters[2]["software"], true);
  EXPECT_EQ(adapters[2]["driver"]["version"], nullptr);
  EXPECT_EQ(report["displays"]["displays"][1]["scalePercent"], 150);
  EXPECT_EQ(report["system"]["codePages"]["oem"], 850);
  EXPECT_EQ(report["library"]["fileVersion"], "1.0.0.0");
  EXPECT_EQ(report["library"]["flavour"], "GNU (mingw-w64)");
  // Moved out of the status: each fact appears once.
  EXPECT_FALSE(report["status"].contains("adapters"));

  const std::string text = AdaptersText(report["adapters"]) + DisplaysText(report["displays"]) +
                           DetailsText(report["system"]) + LibraryFileText(report["library"]);
  for (const char* part :
       {"adapter 1          Intel(R) UHD Graphics",
        "vendor 0x10DE (NVIDIA), device 0x2520, subsystem 0x0A6717AA, revision 0xA1",
        "6.0 GiB dedicated video", "31.0.15.3623, dated 2023-06-16",
        "Microsoft Basic Render Driver  (software adapter)",
        "3840 x 2160, 60 Hz, 32 bits per pixel", "144 DPI, scale 150 %", "ANSI 1252, OEM 850",
        "de-DE, UI language en-US", "1.0.0.0, product version 1.0.0"})
    EXPECT_TRUE(Contains(text, part)) << part << " in\n" << text;

  const std::string page = ReportHtml(report);
  EXPECT_TRUE(Contains(page, "<strong>NVIDIA GeForce RTX 3060 Laptop GPU</strong>"));
  EXPECT_TRUE(Contains(page, "<strong>3840 &times; 2160</strong>"));
  EXPECT_TRUE(Contains(page, "<summary>4 extensions</summary>"));
}

struct MachineTextCase {
  const char* name;
  void (*change)(FakeMachineQuery* m);
  const char* inText;
  const char* notInText;  // null: nothing to refuse
};

// The rounding of the text, and what it leaves out because it is said already.
TEST(MachineFacts, TheTextRoundsAsPeopleReadAndSaysEachThingOnce) {
  const MachineTextCase cases[] = {
      {"110 DPI", [](FakeMachineQuery* m) { m->displays.displays[0].dpi = 110; },
       "110 DPI, scale 115 %", nullptr},
      {"1 GiB", [](FakeMachineQuery* m) { m->adapters.adapters[1].dedicatedVideoMemory = 1 << 30; },
       "1.0 GiB dedicated video", "1024 MiB"},
      {"just below 1 GiB",
       [](FakeMachineQuery* m) { m->adapters.adapters[1].dedicatedVideoMemory = (1 << 30) - 1; },
       "1024 MiB dedicated video", nullptr},
      {"equal product version",
       [](FakeMachineQuery* m) { m->library.productVersion = m->library.fileVersion; },
       "1.0.0.0 (from the version resource)", "product version"},
      {"partial adapter list",
       [](FakeMachineQuery* m) {
         m->adapters.adapters.pop_back();
         m->adapters.why =
             "IDXGIFactory1::EnumAdapters1(2) failed with 0x887A0001; the adapters after it are "
             "missing";
       },
       "0x887A0001; the adapters after it are missing", nullptr},
      {"Wine's adapters", [](FakeMachineQuery* m) { m->adapters.standIn = "Wine 8.0: its own"; },
       "adapter 1          Intel(R) UHD Graphics  (Wine's own)", nullptr},
      {"Wine's displays", [](FakeMachineQuery* m) { m->displays.standIn = "Wine 8.0: its own"; },
       "made up by         Wine 8.0: its own", nullptr},
      {"the system's own", [](FakeMachineQuery*) {}, "Intel(R) UHD Graphics\n", "made up by"},
  };
  for (const MachineTextCase& c : cases) {
    FakeMachineQuery machine = TwoAdapterMachine();
    c.change(&machine);
    Json status = Json::object();
    AddMachineFacts(machine, "C:\\zn\\znutils.dll", "", &status);
    const std::string text = MachineStatusText(status);
    EXPECT_TRUE(Contains(text, c.inText)) << c.name << ": " << c.inText << " in\n" << text;
    if (c.notInText != nullptr) {
      EXPECT_FALSE(Contains(text, c.notInText)) << c.name << ": " << c.notInText << " in\n" << text;
    }
  }
}

// Under Wine the adapter and the display are Wine's, and the page says so.
TEST(MachineFacts, WinesStandInsAreMarkedAsWinesOwn) {
  ReportParts parts = TwoAdapterReport();
  parts.adapters = AdaptersJson(WineStandIn());
  parts.displays["standIn"] = "Wine 8.0: it lists a display of its own";
  const Json report = BuildReportJson(parts);
  EXPECT_EQ(report["adapters"]["standIn"],
            "Wine 8.0: its DXGI names an adapter of its own choosing");
  const std::string text = DisplaysText(report["displays"]);
  EXPECT_TRUE(Contains(text, "\\\\.\\DISPLAY2  (Wine's own)")) << text;
  const std::string page = ReportHtml(report);
  EXPECT_TRUE(Contains(page,
                       "<strong>NVIDIA GeForce GTX 470</strong><br><span class=\"badge "
                       "note\">Wine's own</span>"));
  EXPECT_TRUE(Contains(page, "made up</span>by Wine 8.0: it lists a display of its own</div>"));
}

TEST(MachineFacts, EveryFailedQuerySaysWhyAndTheReportStillComes) {
  const Json report = BuildReportJson(SampleReport());  // the failing machine's facts
  const std::string text = AdaptersText(report["adapters"]) + DisplaysText(report["displays"]) +
                           DetailsText(report["system"]) + LibraryFileText(report["library"]);
  for (const char* part :
       {"not known: dxgi.dll cannot be loaded", "not known: no X display",
        "brand not known: not an x86 processor", "not known: GlobalMemoryStatusEx failed",
        "Linux has no ANSI", "not known: no version resource", "not known: cannot be examined",
        "locale             not known: the system gives no name"})
    EXPECT_TRUE(Contains(text, part)) << part << " in\n" << text;
  EXPECT_NO_THROW(Json::parse(DumpJson(report)));
  const std::string page = ReportHtml(report);
  EXPECT_TRUE(Contains(page, "<section id=\"adapters\" data-warnings=\"1\""));
  EXPECT_TRUE(Contains(page, "dxgi.dll cannot be loaded"));
}

// --- The context's details --------------------------------------------------

struct FakeGl {
  static inline const char* extensionsText = nullptr;
  static inline std::vector<std::string> indexed;
  static inline int profileMask = 0;
  static inline int contextFlags = 0;

  static const unsigned char* GetString(unsigned name) {
    return name == 0x1F03 ? reinterpret_cast<const unsigned char*>(extensionsText) : nullptr;
  }
  static void GetIntegerv(unsigned name, int* value) {
    if (name == 0x821D) *value = static_cast<int>(indexed.size());
    if (name == 0x9126) *value = profileMask;
    if (name == 0x821E) *value = contextFlags;
  }
  static const unsigned char* GetStringi(unsigned name, unsigned index) {
    return name == 0x1F03 && index < indexed.size()
               ? reinterpret_cast<const unsigned char*>(indexed[index].c_str())
               : nullptr;
  }
};

DriverTexts Details(const char* version) {
  GlFunctions gl;
  gl.getString = FakeGl::GetString;
  gl.getIntegerv = FakeGl::GetIntegerv;
  gl.getStringi = FakeGl::GetStringi;
  DriverTexts texts;
  texts.version = version;
  ReadContextDetails(gl, &texts);
  return texts;
}

TEST(ContextDetails, ProfileAndExtensionsOfModernAndLegacyContexts) {
  FakeGl::indexed = {"GL_ARB_debug_output", "GL_KHR_debug"};
  FakeGl::extensionsText = nullptr;  // a core context has no such text
  FakeGl::profileMask = 1;
  FakeGl::contextFlags = 2;
  DriverTexts core = Details("4.6.0 NVIDIA 536.23");
  EXPECT_EQ(core.profile, "core, debug");
  EXPECT_EQ(core.extensions, FakeGl::indexed);

  FakeGl::profileMask = 2;
  FakeGl::contextFlags = 0;
  EXPECT_EQ(Details("4.5 (Compatibility Profile) Mesa 22.3.6").profile, "compatibility");

  FakeGl::indexed.clear();
  FakeGl::extensionsText = "GL_ARB_multitexture  GL_EXT_bgra ";
  const DriverTexts legacy = Details("2.1 Mesa 22.3.6");
  EXPECT_EQ(legacy.extensions, (std::vector<std::string>{"GL_ARB_multitexture", "GL_EXT_bgra"}));
  EXPECT_EQ(legacy.profile, "none: OpenGL 2.1 has no profiles (a legacy context)");

  FakeGl::indexed = {"GL_ARB_compatibility"};
  EXPECT_EQ(Details("3.1 Mesa").profile, "compatibility (GL_ARB_compatibility)");

  Json gpu = Json::object();
  AddContextDetails(core, true, &gpu);
  EXPECT_EQ(gpu["extensions"]["count"], 2);
  EXPECT_EQ(gpu["extensions"]["list"][1], "GL_KHR_debug");
  EXPECT_TRUE(Contains(ContextDetailsText(gpu), "extensions         2"));
  Json given = Json::object();
  AddContextDetails(DriverTexts{}, false, &given);
  EXPECT_EQ(given["extensions"]["count"], nullptr);
}

// --- DRM cards --------------------------------------------------------------

class DrmTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zn-drm-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::filesystem::path root_;
};

TEST_F(DrmTree, ListsEachCardWithItsIdsAndDriverButNotItsConnectors) {
  Write("card1/device/vendor", "0x1002\n");
  Write("card1/device/device", "0x73bf\n");
  Write("card1/device/subsystem_vendor", "0x1002\n");
  Write("card1/device/subsystem_device", "0x0e3a\n");
  Write("card1/device/revision", "0xc1\n");
  Write("card1/device/uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=0000:03:00.0\n");
  Write("card1-DP-1/status", "connected\n");
  Write("card0/device/uevent", "DRIVER=simple-framebuffer\n");
  Write("renderD128/dev", "226:128\n");

  const AdapterList list = DrmAdapters(root_.string());
  ASSERT_TRUE(list.listed);
  ASSERT_EQ(list.adapters.size(), 2u);
  EXPECT_EQ(list.adapters[0].name, "card0");
  EXPECT_FALSE(list.adapters[0].idsKnown);
  EXPECT_EQ(list.adapters[0].kernelDriver, "simple-framebuffer");
  const AdapterFacts& amd = list.adapters[1];
  EXPECT_EQ(amd.vendorId, 0x1002u);
  EXPECT_EQ(amd.deviceId, 0x73BFu);
  EXPECT_EQ(amd.subsystemId, 0x0E3A1002u);
  EXPECT_EQ(amd.revision, 0xC1u);
  EXPECT_EQ(amd.kernelDriver, "amdgpu");
  EXPECT_EQ(amd.busId, "0000:03:00.0");
  const std::string text = AdaptersText(AdaptersJson(list));
  EXPECT_TRUE(Contains(text, "vendor 0x1002 (AMD), device 0x73BF")) << text;
  EXPECT_TRUE(Contains(text, "amdgpu, at 0000:03:00.0")) << text;
  EXPECT_TRUE(Contains(text, "not a PCI device")) << text;
}

TEST_F(DrmTree, AMissingFolderSaysWhy) {
  const AdapterList list = DrmAdapters((root_ / "absent").string());
  EXPECT_FALSE(list.listed);
  EXPECT_TRUE(Contains(list.why, "cannot be listed")) << list.why;
  EXPECT_TRUE(Contains(AdaptersText(AdaptersJson(list)), "not known:"));
}

}  // namespace
}  // namespace zn::zninfo
