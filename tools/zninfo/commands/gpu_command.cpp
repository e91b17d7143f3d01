// gpu_command.cpp - "zninfo gpu": what the library derives from the driver's texts.

#include <CLI/CLI.hpp>

#include <memory>

#include "zninfo/commands/command.h"
#include "zninfo/host/files.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library.h"
#include "zninfo/host/library_paths.h"
#include "zninfo/machine/gl_context.h"
#include "zninfo/report/gpu_section.h"
#include "znutils.h"

namespace zn::zninfo {
namespace {

// Hands three driver texts to the library and reports the adapter class and OpenGL version it
// answers with. BuildGpuReport takes the texts from the arguments or from an OpenGL context, sets
// them in the library first and only then calls the getters, since the answers derive from what
// was set. GpuText renders from the resulting JSON alone, and the support report reuses both
// functions with no texts.
const char* CardTypeName(eGraphCardType type) {
  switch (type) {
    case GRAPH_CARD_UNKNOWN:
      return "GRAPH_CARD_UNKNOWN";
    case GRAPH_CARD_INTEL:
      return "GRAPH_CARD_INTEL";
    case GRAPH_CARD_AMD:
      return "GRAPH_CARD_AMD";
    case GRAPH_CARD_NVIDIA:
      return "GRAPH_CARD_NVIDIA";
  }
  // Reached only by a value outside the four enumerators; cardTypeValue still carries its number.
  return "?";
}

}  // namespace

// Any count but three leads to the context read. The command's callback has already refused counts
// such as 2, and the support report passes an empty list on purpose.
Report BuildGpuReport(Library& library, const std::vector<std::string>& texts) {
  Report report;
  DriverTexts driver;
  std::string source = "arguments";
  if (texts.size() == 3) {
    driver.vendor = texts[0];
    driver.renderer = texts[1];
    driver.version = texts[2];
  } else {
    std::string why;
    // On failure the JSON holds nothing but "error", so a caller must test for that member before
    // it calls GpuText.
    if (!ReadDriverTexts(&driver, &why)) {
      report.json["error"] = "no OpenGL context: " + why;
      report.exitStatus = kExitFailed;
      return report;
    }
    source = driver.api;
  }

  // Handed to the library as a rendering module does, then asked back.
  const LibraryExports& e = library.exports();
  e.setRawGraphicsCardInfo(driver.vendor.c_str(), driver.renderer.c_str(), driver.version.c_str());
  int32_t major = 0, minor = 0;
  e.getDesktopGLVersion(&major, &minor);
  const eGraphCardType cardType = e.getGraphicsCardType();
  Json& j = report.json;
  j["source"] = source;
  // Read back from the library rather than copied from driver, so the report shows what the
  // library really holds.
  j["vendor"] = e.getRawVendor();
  j["renderer"] = e.getRawRenderer();
  j["version"] = e.getRawVersion();
  j["cardType"] = CardTypeName(cardType);
  j["cardTypeValue"] = static_cast<int32_t>(cardType);
  j["openGLVersion"] = {{"major", major}, {"minor", minor}};
  AddContextDetails(driver, source != "arguments", &j);
  // The library logs the version it was given; in zninfo that line goes to
  // zninfo's own log file, never to the application's.
  const ZnConfig& config = *e.getConfig();
  const std::string ownLog = LogFilePath(LibraryPaths().logFolder, OwnInstanceIndex());
  // Null unless tracing is on and goes to a file: traceLevel 1 with console 1 gives null, and
  // GpuText then leaves the log lines out.
  j["libraryLog"] = config.traceLevel >= 1 && config.console == 0 ? Json(ownLog) : Json(nullptr);
  return report;
}

std::string GpuText(const Json& r) {
  const std::string source = r["source"].get<std::string>();
  std::string t = source == "arguments" ? "Driver texts (as given)\n"
                                        : "Driver texts (from an OpenGL context: " + source + ")\n";
  t += Row("vendor", Visible(r["vendor"].get<std::string>()));
  t += Row("renderer", Visible(r["renderer"].get<std::string>()));
  t += Row("version", Visible(r["version"].get<std::string>()));
  t += "\nWhat the library derives\n";
  t += Row("adapter class", r["cardType"].get<std::string>());
  t += Row("OpenGL version", std::to_string(r["openGLVersion"]["major"].get<int>()) + "." +
                                 std::to_string(r["openGLVersion"]["minor"].get<int>()));
  t += ContextDetailsText(r);
  if (r.contains("libraryLog") && r["libraryLog"].is_string())
    t += "\nThe library logged the version it was given to zninfo's own log file\n  " +
         Visible(r["libraryLog"].get<std::string>()) + "\n";
  return t;
}

void AddGpuCommand(CommandList* commands) {
  // Shared by the option, which fills it during parsing, and by the callbacks that run after
  // AddGpuCommand has returned.
  auto texts = std::make_shared<std::vector<std::string>>();
  commands->push_back(
      {"gpu",
       "the adapter class and OpenGL version that the library derives from driver texts; "
       "without texts, from a real OpenGL context",
       [texts](CLI::App& command) {
         command.add_option("TEXTS", *texts,
                            "VENDOR RENDERER VERSION: the driver's three texts (GL_VENDOR, "
                            "GL_RENDERER, GL_VERSION)");
         command.callback([texts] {
           if (!texts->empty() && texts->size() != 3)
             throw CLI::ValidationError("gpu",
                                        "takes no texts or all three: VENDOR RENDERER VERSION");
         });
       },
       [texts](Library* library) { return BuildGpuReport(*library, *texts); }, GpuText, true});
}

}  // namespace zn::zninfo
