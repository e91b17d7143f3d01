// report_sample.cpp - reports with something to warn about in every part
// that can warn, and texts that would break a page if they went in raw.

#include "report_sample.h"

namespace zn::zninfo {

// Builds the fixed facts from which the report tests start. HealthyStatus returns a new status
// object at each call, so a test can change its copy freely; SampleReport takes that status,
// spoils two fields and fills the other parts to match. The values are fixed, so expected texts
// and warning counts elsewhere depend on them.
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
  // These two changes are what the headline warns about; the check part below repeats the count of
  // 1, and the log file row repeats the held state.
  parts.status["settingsFile"]["warningCount"] = 1;
  parts.status["log"]["file"]["heldByAnotherProcess"] = true;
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
  // Tests read these lines by position: the one with invalid bytes has to stay at index 2, and a
  // line added by a test comes after it.
  parts.logTail = LogTailJson(
      "gpu-2.txt", true, "",
      {"unknown  window raw opengl version 4.6", "evil  <script>alert(1)</script> & \"quotes\"",
       std::string("bytes  \xFF\xFE ok \xC3\xA9")},
      200);
  parts.notices = {"force gpu verison=2!"};
  return parts;
}

}  // namespace zn::zninfo
