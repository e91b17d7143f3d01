// test_gl_details.cpp - what a context tells beside its three texts: its
// profile and its extensions, in modern and legacy contexts, and the GPU
// section's members made of them (report/gpu_section).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/report/report_test_helpers.h"
#include "zninfo/machine/gl_details.h"
#include "zninfo/report/gpu_section.h"

namespace zn::zninfo {
namespace {

// Feeds a made-up GL context to ReadContextDetails and checks the profile, the extension list and
// the reason given when there is no list. The fake's answers are static members, because GL
// functions are plain pointers without user data; a test sets them and then reads the details, and
// they stay until set again. Extensions come either one by one through an index or as a single
// text separated by blanks, and the cases settle which is used when. The first test also passes
// the results on to the GPU section's JSON members.
struct FakeGl {
  static inline const char* extensionsText = nullptr;
  static inline std::vector<std::string> indexed;
  static inline int profileMask = 0;
  static inline int contextFlags = 0;

  static const unsigned char* GetString(unsigned name) {
    return name == 0x1F03 ? reinterpret_cast<const unsigned char*>(extensionsText) : nullptr;
  }
  // Names other than these three leave the value as the caller set it.
  static void GetIntegerv(unsigned name, int* value) {
    if (name == 0x821D) *value = static_cast<int>(indexed.size());
    if (name == 0x9126) *value = profileMask;
    if (name == 0x821E) *value = contextFlags;
  }
  // An empty entry is counted by GetIntegerv but answered with null here, which is how a driver's
  // gap in the list is played.
  static const unsigned char* GetStringi(unsigned name, unsigned index) {
    return name == 0x1F03 && index < indexed.size() && !indexed[index].empty()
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
  // Mask 1 reads as core and flag 2 adds "debug", hence "core, debug".
  DriverTexts core = Details("4.6.0 NVIDIA 536.23");
  EXPECT_EQ(core.profile, "core, debug");
  EXPECT_EQ(core.extensions, FakeGl::indexed);

  FakeGl::profileMask = 2;
  FakeGl::contextFlags = 0;
  EXPECT_EQ(Details("4.5 (Compatibility Profile) Mesa 22.3.6").profile, "compatibility");

  // With the indexed count at 0 the single text is used. Its double blank and its trailing one
  // must not yield empty names.
  FakeGl::indexed.clear();
  FakeGl::extensionsText = "GL_ARB_multitexture  GL_EXT_bgra ";
  const DriverTexts legacy = Details("2.1 Mesa 22.3.6");
  EXPECT_EQ(legacy.extensions, (std::vector<std::string>{"GL_ARB_multitexture", "GL_EXT_bgra"}));
  EXPECT_EQ(legacy.profile, "none: OpenGL 2.1 has no profiles (a legacy context)");

  // For 3.1 the extension decides the profile, not the mask. The old text is still set, but the
  // indexed list is preferred to it.
  FakeGl::indexed = {"GL_ARB_compatibility"};
  EXPECT_EQ(Details("3.1 Mesa").profile, "compatibility (GL_ARB_compatibility)");

  Json gpu = Json::object();
  AddContextDetails(core, true, &gpu);
  EXPECT_EQ(gpu["extensions"]["count"], 2);
  EXPECT_EQ(gpu["extensions"]["list"][1], "GL_KHR_debug");
  EXPECT_TRUE(Contains(ContextDetailsText(gpu), "extensions         2"));
  Json given = Json::object();
  // Without details the count is null and not 0, so "not known" stays apart from "none".
  AddContextDetails(DriverTexts{}, false, &given);
  EXPECT_EQ(given["extensions"]["count"], nullptr);
}

// What a driver lacks or leaves out, and versions at the profiles' edges.
TEST(ContextDetails, WhatTheContextLacksIsLeftOutOrSaidSo) {
  using Strings = std::vector<std::string>;
  // The one function left null in a case. The trace prints it as a number, so "lacking 3" means
  // glGetStringi.
  enum Lacks { kNothing, kGetString, kGetIntegerv, kGetStringi };
  // The driver: "" in the indexed list is a name glGetStringi does not give.
  struct Context {
    const char* version;
    Lacks lacks;
    Strings indexed;
    const char* text;
    int mask, flags;
  };
  struct Seen {
    const char* profile;
    Strings extensions;
    const char* why;
  };
  const Strings none;
  const char* const legacy21 = "none: OpenGL 2.1 has no profiles (a legacy context)";
  const char* const noList = "the context lists no extensions";
  // In the rows the mask is 1 for core, and the flags are 1 for forward-compatible, 2 for debug
  // and 3 for both. The row with an empty middle name skips it and keeps "GL_A" and "GL_C".
  // Without glGetStringi or glGetIntegerv the indexed "GL_A" cannot be read, so the names come
  // from the text.
  const std::pair<Context, Seen> cases[] = {
      {{"3.1 Mesa", kNothing, {"GL_ARB_debug_output"}, nullptr, 0, 0},
       {"core (OpenGL 3.1 without GL_ARB_compatibility)", {"GL_ARB_debug_output"}, ""}},
      {{"3.0 Mesa", kNothing, {"GL_EXT_bgra"}, nullptr, 0, 1},
       {"none: OpenGL 3.0 has no profiles (a legacy context), forward-compatible",
        {"GL_EXT_bgra"},
        ""}},
      {{"4", kNothing, {"GL_KHR_debug"}, nullptr, 0, 0},
       {"compatibility (no profile bit set)", {"GL_KHR_debug"}, ""}},
      {{"3.3", kNothing, {"GL_A", "", "GL_C"}, nullptr, 1, 3},
       {"core, forward-compatible, debug", {"GL_A", "GL_C"}, ""}},
      {{"4.6", kGetStringi, {"GL_A"}, "GL_B GL_C", 1, 0}, {"core", {"GL_B", "GL_C"}, ""}},
      {{"4.6", kGetIntegerv, {"GL_A"}, "GL_B", 1, 2},
       {"not known: the context gives no glGetIntegerv to ask", {"GL_B"}, ""}},
      {{"2.1", kGetString, none, "GL_B", 0, 0}, {legacy21, none, noList}},
      {{"2.1", kNothing, none, nullptr, 0, 0}, {legacy21, none, noList}},
      {{"2.1", kNothing, none, "   ", 0, 0}, {legacy21, none, noList}},
  };
  for (const auto& [context, seen] : cases) {
    SCOPED_TRACE(std::string(context.version) + ", lacking " + std::to_string(context.lacks));
    // All four answers are set for each case, so nothing carries over from the one before.
    FakeGl::indexed = context.indexed;
    FakeGl::extensionsText = context.text;
    FakeGl::profileMask = context.mask;
    FakeGl::contextFlags = context.flags;
    GlFunctions gl;
    gl.getString = context.lacks == kGetString ? nullptr : FakeGl::GetString;
    gl.getIntegerv = context.lacks == kGetIntegerv ? nullptr : FakeGl::GetIntegerv;
    gl.getStringi = context.lacks == kGetStringi ? nullptr : FakeGl::GetStringi;
    DriverTexts texts;
    texts.version = context.version;
    ReadContextDetails(gl, &texts);
    EXPECT_EQ(texts.profile, seen.profile);
    EXPECT_EQ(texts.extensions, seen.extensions);
    // Empty when extensions were found. A missing glGetString, a null text and a text of blanks
    // all give the same reason.
    EXPECT_EQ(texts.detailsWhy, seen.why);
  }
}

}  // namespace
}  // namespace zn::zninfo
