// gl_details.cpp - a context's profile and extensions.

#include "zninfo/machine/gl_details.h"

#include <stdlib.h>

namespace zn::zninfo {
namespace {

constexpr unsigned kGlExtensions = 0x1F03;
constexpr unsigned kGlNumExtensions = 0x821D;
constexpr unsigned kGlContextFlags = 0x821E;
constexpr unsigned kGlContextProfileMask = 0x9126;
constexpr int kCoreProfileBit = 1, kCompatibilityProfileBit = 2;
constexpr int kForwardCompatibleBit = 1, kDebugBit = 2;

// Compares whole names, so a longer name that merely begins with `name` does not count.
bool Has(const std::vector<std::string>& list, const char* name) {
  for (const std::string& item : list)
    if (item == name) return true;
  return false;
}

// Splits at spaces. Runs of them give no empty words, and a null text gives an empty list: " a  b"
// becomes "a" and "b".
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
    if (*c != ' ') {
      word += *c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  // The last word has no space behind it to end it.
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

// The context must be current. Extensions are appended, so the list should come in empty.
void ReadContextDetails(const GlFunctions& gl, DriverTexts* texts) {
  char* end = nullptr;
  // "4.6 (Core Profile)" gives major 4 with `end` at the dot, then minor 6.
  const long major = strtol(texts->version.c_str(), &end, 10);
  const long minor = *end == '.' ? strtol(end + 1, nullptr, 10) : 0;
  // The indexed extension list and the context flags both came with OpenGL 3.0.
  const bool modern = major >= 3 && gl.getIntegerv != nullptr;

  // A core context has no GL_EXTENSIONS text, only the indexed list.
  int count = 0;
  if (modern && gl.getStringi != nullptr) {
    gl.getIntegerv(kGlNumExtensions, &count);
    for (int i = 0; i < count; ++i) {
      const unsigned char* name = gl.getStringi(kGlExtensions, static_cast<unsigned>(i));
      if (name != nullptr) texts->extensions.emplace_back(reinterpret_cast<const char*>(name));
    }
  }
  // For contexts before 3.0, or when the indexed list gave nothing. A core context answers null
  // here, which Words takes.
  if (texts->extensions.empty() && gl.getString != nullptr)
    texts->extensions = Words(reinterpret_cast<const char*>(gl.getString(kGlExtensions)));
  if (texts->extensions.empty()) texts->detailsWhy = "the context lists no extensions";

  int flags = 0;
  if (modern) gl.getIntegerv(kGlContextFlags, &flags);
  std::string profile;
  // True for 3.2 and 4.0, false for 3.1, which is judged below by an extension and so needs the
  // list read above.
  const bool profiles = major > 3 || (major == 3 && minor >= 2);  // from OpenGL 3.2
  if (profiles && gl.getIntegerv == nullptr) {
    profile = "not known: the context gives no glGetIntegerv to ask";
  } else if (profiles) {
    int mask = 0;
    gl.getIntegerv(kGlContextProfileMask, &mask);
    profile = (mask & kCoreProfileBit) != 0            ? "core"
              : (mask & kCompatibilityProfileBit) != 0 ? "compatibility"
                                                       : "compatibility (no profile bit set)";
  } else if (major == 3 && minor == 1) {
    profile = Has(texts->extensions, "GL_ARB_compatibility")
                  ? "compatibility (GL_ARB_compatibility)"
                  : "core (OpenGL 3.1 without "
                    "GL_ARB_compatibility)";
  } else {
    profile = "none: OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
              " has no profiles (a legacy context)";
  }
  // The flags stay 0 where they could not be asked. With both bits set, "core" becomes "core,
  // forward-compatible, debug".
  if ((flags & kForwardCompatibleBit) != 0) profile += ", forward-compatible";
  if ((flags & kDebugBit) != 0) profile += ", debug";
  texts->profile = profile;
}

}  // namespace zn::zninfo
