// report_sample.cpp - a report with something to warn about in every part
// that can warn, and texts that would break a page if they went in raw.

#include "report_sample.h"

namespace zn::zninfo {

HeadlineFacts HealthyHeadline() {
  HeadlineFacts f;
  f.generated = "2026-12-22 18:00:00 UTC";
  f.traceLevel = 4;
  f.logFile = "C:\\users\\ana\\AppData\\Roaming\\Tessarin2\\gpu_bug\\gpu-2.txt";
  f.logFileExists = true;
  f.settingsFile = "C:\\users\\ana\\AppData\\Roaming\\Tessarin2\\debug.txt";
  f.settingsState = "read";
  return f;
}

ReportParts SampleReport() {
  ReportParts parts;
  parts.headline = HealthyHeadline();
  parts.headline.logFileHolder = Holder::kProcess;
  parts.status.json = {{"library", "C:\\zn\\znutils.dll"}, {"warningCount", 0}};
  parts.check.json = {{"file", "debug.txt"},
                      {"warningCount", 1},
                      {"warnings", ReportJson::array()},
                      {"lines",
                       {{{"line", 1},
                         {"text", "gpu.trace_al"},
                         {"effect", "no effect"},
                         {"warnings", {{{"code", "unknown-key"}, {"message", "unknown key"}}}}}}}};
  parts.gpu.json = {{"error", "no display"}};
  parts.system =
      SystemSection(SystemFacts{"Linux", false, 0, 0, 0, false, "", "", "", "Linux 6.1", ""});
  LogFileInfo held;
  held.name = "gpu-2.txt";
  held.holder = Holder::kProcess;
  parts.logFiles = LogFilesSection("gpu_bug", true, "", {held}, "gpu-2.txt");
  parts.logTail = LogTailSection(
      "gpu-2.txt", true, "",
      {"unknown  window raw opengl version 4.6", "evil  <script>alert(1)</script> & \"quotes\"",
       std::string("bytes  \xFF\xFE ok \xC3\xA9")},
      200);
  parts.notices = {"force gpu verison=2!"};
  return parts;
}

}  // namespace zn::zninfo
