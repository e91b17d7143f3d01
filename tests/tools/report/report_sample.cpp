// report_sample.cpp - reports with something to warn about in every part
// that can warn, and texts that would break a page if they went in raw.

#include "tools/report/report_sample.h"

#include "tools/machine/fake_machine.h"
#include "zninfo/report/machine_report.h"
#include "zninfo/report/problems.h"

namespace zn::zninfo {

// Builds ready-made report parts for the tests and the sample page out of literals and fake
// machines, so no real machine or GPU is asked. HealthyStatus gives the base status; SampleReport
// and TwoAdapterReport each take a new copy and change it. Both let AddMachineFacts write the
// machine's facts into the status and then MoveMachineFacts carry them into the parts.
// MachineSectionsText works at the other end, on the finished report. Tests compare with values
// set here, so changing a sample can break expectations elsewhere.
Json HealthyStatus() {
  return {
      {"library", "C:\\zn\\znutils.dll"},
      {"makerFolder", {{"path", "C:\\users\\ana\\AppData\\Roaming\\Tessarin2"}, {"exists", true}}},
      {"settingsFile",
       {{"path", "C:\\users\\ana\\AppData\\Roaming\\Tessarin2\\debug.txt"},
        {"found", true},
        {"state", "read"},
        {"why", nullptr},
        {"warningCount", 0}}},
      {"config", {{"traceLevel", 4}, {"console", false}}},
      {"log",
       {{"index", {{"set", true}, {"value", "2"}, {"used", true}, {"refusal", nullptr}}},
        {"file",
         {{"path", "C:\\users\\ana\\AppData\\Roaming\\Tessarin2\\gpu_bug\\gpu-2.txt"},
          {"exists", true},
          {"heldByAnotherProcess", false},
          {"openProblem", nullptr}}}}}};
}

ReportParts SampleReport() {
  ReportParts parts;
  parts.generated = "2026-12-22 18:00:00 UTC";
  parts.status = HealthyStatus();
  // Has to agree with the single warned line in check below, as the held flag has to agree with
  // kHeld in the file list.
  parts.status["settingsFile"]["warningCount"] = 1;
  parts.status["log"]["file"]["heldByAnotherProcess"] = true;
  // The extra braces around the line make a list of one object. With one pair fewer, "lines" would
  // be the line's object itself.
  parts.check = {{"file", "debug.txt"},
                 {"state", "read"},
                 {"warningCount", 1},
                 {"warnings", Json::array()},
                 {"lines",
                  {{{"line", 1},
                    {"text", "gpu.trace_al"},
                    {"effect", "no effect"},
                    {"warnings", {{{"code", "unknown-key"}, {"message", "unknown key"}}}}}}}};
  parts.gpu = {{"error", "no display"}};
  SystemFacts linux;
  linux.family = "Linux";
  linux.kernel = "Linux 6.1";
  parts.system = SystemJson(linux);
  LogFileInfo held;
  held.name = "gpu-2.txt";
  held.access = LogFileAccess::kHeld;
  parts.logFiles = LogFilesJson("gpu_bug", true, "", {held}, "gpu-2.txt");
  // The second line tests escaping in the page. In the third, FF and FE can never occur in UTF-8,
  // while C3 A9 is a valid letter after them. The space after \xFE also ends the escape: a hex
  // digit there would be read as part of it.
  parts.logTail = LogTailJson(
      "gpu-2.txt", true, "",
      {"unknown  window raw opengl version 4.6", "evil  <script>alert(1)</script> & \"quotes\"",
       std::string("bytes  \xFF\xFE ok \xC3\xA9")},
      200);
  parts.notices = {"force gpu verison=2!"};
  // A machine on which no fact can be had.
  const FakeMachineQuery failing = FailingMachine();
  // This must come before MoveMachineFacts, which can only move facts that are already in the
  // status.
  AddMachineFacts(failing, "C:\\zn\\znutils.dll", "", &parts.status);
  MoveMachineFacts(&parts.status, &parts);
  return parts;
}

// The problem tests count on two faults in this sample: the mistyped key and the large log. The
// redaction tests count on the user name in its paths.
ReportParts TwoAdapterReport() {
  ReportParts parts;
  parts.generated = "2026-12-23 10:15:00 UTC";
  parts.status = HealthyStatus();
  parts.status["library"] = "C:\\Program Files\\Tessarin\\znutils.dll";
  const std::string maker = "C:\\Users\\ana\\AppData\\Roaming\\Tessarin2";
  parts.status["makerFolder"]["path"] = maker;
  parts.status["settingsFile"]["path"] = maker + "\\debug.txt";
  parts.status["settingsFile"]["warningCount"] = 1;
  parts.status["settingsFile"]["size"] = 28;
  parts.status["config"] = {{"traceLevel", 4},  {"traceLevelName", "TRACE_ALL"},
                            {"console", false}, {"fps", false},
                            {"gpuVersion", 0},  {"disableFenceSync", false}};
  parts.status["log"]["folder"] = {{"path", maker + "\\gpu_bug"}, {"exists", true}};
  parts.status["log"]["file"]["path"] = maker + "\\gpu_bug\\gpu-2.txt";
  // Must match log.size below. The problem tests already treat 1048577 bytes as large.
  parts.status["log"]["file"]["size"] = 1400000;
  parts.status["log"]["emptiedAtNextStart"] = true;
  parts.check = {
      {"file", parts.status["settingsFile"]["path"]},
      {"state", "read"},
      {"warningCount", 1},
      {"warnings", Json::array()},
      {"lines",
       {{{"line", 1},
         {"text", "gpu.trace_all"},
         {"effect", "trace level TRACE_ALL"},
         {"warnings", Json::array()}},
        {{"line", 2},
         {"text", "gpu.consol"},
         {"effect", "no effect: the library does not know this key"},
         {"warnings",
          {{{"code", "unknown-key"},
            {"message", "unknown key \"gpu.consol\": did you mean \"gpu.console\"?"}}}}}}}};
  // The count is written by hand and must equal the length of the list; a page test looks for "4
  // extensions".
  parts.gpu = {
      {"source", "WGL"},
      {"vendor", "NVIDIA Corporation"},
      {"renderer", "NVIDIA GeForce RTX 3060 Laptop GPU/PCIe/SSE2"},
      {"version", "4.6.0 NVIDIA 536.23"},
      {"cardType", "GRAPH_CARD_NVIDIA"},
      {"cardTypeValue", 3},
      {"openGLVersion", {{"major", 4}, {"minor", 6}}},
      {"profile", "compatibility"},
      {"extensions",
       {{"count", 4},
        {"list",
         {"GL_ARB_debug_output", "GL_ARB_compatibility", "GL_KHR_debug", "GL_NV_gpu_shader5"}}}}};
  SystemFacts windows;
  windows.family = "Windows";
  windows.versionKnown = true;
  // Windows 11 still has major version 10; the build number tells it from Windows 10.
  windows.major = 10, windows.build = 22631, windows.commonName = "Windows 11";
  parts.system = SystemJson(windows);
  const FakeMachineQuery machine = TwoAdapterMachine();
  AddMachineFacts(machine, parts.status["library"], "", &parts.status);
  MoveMachineFacts(&parts.status, &parts);
  LogFileInfo log;
  log.name = "gpu-2.txt";
  log.path = parts.status["log"]["file"]["path"];
  log.size = 1400000;
  log.timeKnown = true;
  log.lastWrite = 1766484900;
  log.access = LogFileAccess::kFree;
  log.emptiedAtNextStart = true;
  parts.logFiles = LogFilesJson("C:\\Users\\ana\\AppData\\Roaming\\Tessarin2\\gpu_bug", true, "",
                                {log}, "gpu-2.txt");
  // The order matters: a redaction test reads the line with the profile path at index 1.
  parts.logTail = LogTailJson(log.path, true, "",
                              {"unknown  window raw opengl version 4.6",
                               "render  profile C:\\Users\\ana\\Documents\\scene.bin loaded",
                               "render  frame 1 done in 16 ms"},
                              200);
  return parts;
}

// The report is const, so operator[] cannot add a missing key: all five sections must be there.
std::string MachineSectionsText(const Json& report) {
  return "== Problems found ==\n\n" + ProblemsText(report["problems"]) + "\n== Adapters ==\n\n" +
         AdaptersText(report["adapters"]) + "\n== Displays ==\n\n" +
         DisplaysText(report["displays"]) + "\n== System ==\n\n" + SystemText(report["system"]) +
         "\n== Library file ==\n\n" + LibraryFileText(report["library"]);
}

}  // namespace zn::zninfo
