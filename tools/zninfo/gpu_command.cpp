// gpu_command.cpp - "zninfo gpu": what the library derives from the driver's texts.

#include <stdio.h>

#include "zninfo/commands.h"
#include "zninfo/gl_context.h"
#include "zninfo/json_writer.h"
#include "znutils.h"

namespace zn::zninfo {
namespace {

// Hands three driver strings to the library and prints, as text or JSON, what it makes of them.
// RunGpu takes the strings from the arguments or from an OpenGL context, AskLibrary sets them and
// reads them back with the card type and version, and one of two formatters renders the resulting
// Derived. The set has to precede the getters, because the library holds the texts between the
// calls. The source label travels with the strings, and its value "arguments" picks the heading of
// the text form.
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
  // Reached for a value outside the four enumerators. The switch has no default, so a compiler
  // that checks enum switches can point out a missing case.
  return "?";
}

struct Derived {
  std::string source;                     // "arguments" or how the context was made
  std::string vendor, renderer, version;  // as the library now holds them
  eGraphCardType cardType = GRAPH_CARD_UNKNOWN;
  int32_t major = 0, minor = 0;
};

// Hands the texts to the library as a rendering module does, then asks it.
Derived AskLibrary(const std::string& source, const DriverTexts& texts) {
  znSetRawGraphicsCardInfo(texts.vendor.c_str(), texts.renderer.c_str(), texts.version.c_str());
  Derived d;
  d.source = source;
  d.vendor = znGetRawVendor();
  d.renderer = znGetRawRenderer();
  d.version = znGetRawVersion();
  d.cardType = znGetGraphicsCardType();
  znGetDesktopGLVersion(&d.major, &d.minor);
  return d;
}

std::string AsText(const Derived& d) {
  std::string t = d.source == "arguments"
                      ? "Driver texts (as given)\n"
                      : "Driver texts (from an OpenGL context: " + d.source + ")\n";
  t += "  vendor           " + Visible(d.vendor) + "\n";
  t += "  renderer         " + Visible(d.renderer) + "\n";
  t += "  version          " + Visible(d.version) + "\n";
  t += "\nWhat the library derives\n";
  t += std::string("  adapter class    ") + CardTypeName(d.cardType) + "\n";
  t += "  OpenGL version   " + std::to_string(d.major) + "." + std::to_string(d.minor) + "\n";
  return t;
}

std::string AsJson(const Derived& d) {
  std::string out;
  JsonWriter j(&out);
  j.BeginObject();
  j.Field("source", d.source);
  j.Field("vendor", d.vendor);
  j.Field("renderer", d.renderer);
  j.Field("version", d.version);
  j.Field("cardType", CardTypeName(d.cardType));
  // The number stands beside the name so that a value CardTypeName shows as "?" can still be told
  // from others.
  j.Field("cardTypeValue", static_cast<int32_t>(d.cardType));
  j.Key("openGLVersion");
  j.BeginObject();
  j.Field("major", d.major);
  j.Field("minor", d.minor);
  j.EndObject();
  j.EndObject();
  return out;
}

}  // namespace

int RunGpu(const Options& options) {
  DriverTexts texts;
  std::string source = "arguments";
  // Exactly three arguments count as texts, in the order vendor, renderer, version; otherwise the
  // driver is asked.
  if (options.args.size() == 3) {
    texts.vendor = options.args[0];
    texts.renderer = options.args[1];
    texts.version = options.args[2];
  } else {
    std::string why;
    if (!ReadDriverTexts(&texts, &why)) {
      // In JSON mode the failure is itself an object, so a reader of the output still gets
      // something to parse. The exit code is the same in both modes.
      if (options.json) {
        std::string out;
        JsonWriter j(&out);
        j.BeginObject();
        j.Field("error", "no OpenGL context: " + why);
        j.EndObject();
        Print(out);
      } else {
        fprintf(stderr, "zninfo gpu: no OpenGL context could be made: %s\n", why.c_str());
      }
      return kExitFailed;
    }
    source = texts.api;
  }
  const Derived derived = AskLibrary(source, texts);
  Print(options.json ? AsJson(derived) : AsText(derived));
  return kExitOk;
}

}  // namespace zn::zninfo
