// adapter_info.cpp - the graphics adapter's texts, OpenGL version and vendor.
//
// Another module hands in the OpenGL driver's vendor, renderer and version
// texts; every module reads them back, with the OpenGL version parsed from
// the version text and the vendor class worked out once, on first demand.

#include <string.h>

#include <atomic>

#include "base/text_copy.h"
#include "hostinfo/hostinfo.h"
#include "znutils.h"

namespace zn::hostinfo {
namespace {

char g_vendor[kTextBufferSize];
char g_renderer[kTextBufferSize];
char g_version[kTextBufferSize];

// The numbers and the detection are single words read by every module's
// hot paths, so they are atomics: free on the targets, and a reader that
// races a setter sees an old or a new value, never a torn one.
// Major and minor share one word, so a reader never pairs the major of one
// version text with the minor of another.
std::atomic<uint64_t> g_glVersion{0};

uint64_t PackVersion(GLVersion version) {
  return static_cast<uint64_t>(static_cast<uint32_t>(version.major)) << 32 |
         static_cast<uint32_t>(version.minor);
}
std::atomic<eGraphCardType> g_cardType{GRAPH_CARD_UNKNOWN};
// Negative while detection is pending, 1 once it has run. The release store
// that ends detection publishes the card type stored just before it.
std::atomic<int32_t> g_detectionState{-1};

}  // namespace

namespace internal {
void ResetAdapterInfo() {
  memset(g_vendor, 0, sizeof(g_vendor));
  memset(g_renderer, 0, sizeof(g_renderer));
  memset(g_version, 0, sizeof(g_version));
  g_glVersion.store(0);
  g_cardType.store(GRAPH_CARD_UNKNOWN);
  g_detectionState.store(-1);
}
}  // namespace internal

}  // namespace zn::hostinfo

using namespace zn::hostinfo;

void znSetRawGraphicsCardInfo(const char* lpszVendor, const char* lpszRenderer,
                              const char* lpszVersion) {
  if (lpszVendor != nullptr) zn::base::StoreCutText(g_vendor, lpszVendor);
  if (lpszRenderer != nullptr) zn::base::StoreCutText(g_renderer, lpszRenderer);
  if (lpszVersion == nullptr) {
    LogWrite(false, "unknown", "lpszVersion is empty string");
    return;
  }
  // Parsed from the caller's text, which the stored copy may have cut short.
  const GLVersion version = ParseGLVersion(lpszVersion);
  zn::base::StoreCutText(g_version, lpszVersion);
  LogWrite(false, "unknown", "window raw opengl version %d.%d", version.major, version.minor);
  g_glVersion.store(PackVersion(version), std::memory_order_relaxed);
}

const char* znGetRawVendor() { return g_vendor; }
const char* znGetRawRenderer() { return g_renderer; }
const char* znGetRawVersion() { return g_version; }

void znGetDesktopGLVersion(int32_t* pMajor, int32_t* pMinor) {
  const uint64_t version = g_glVersion.load(std::memory_order_relaxed);
  *pMajor = static_cast<int32_t>(static_cast<uint32_t>(version >> 32));
  *pMinor = static_cast<int32_t>(static_cast<uint32_t>(version));
}

eGraphCardType znGetGraphicsCardType() {
  if (g_detectionState.load(std::memory_order_acquire) >= 0)
    return g_cardType.load(std::memory_order_relaxed);
  // Nothing to judge yet: stay pending so that a later call, after the vendor
  // text has been stored, runs the detection.
  if (g_vendor[0] == '\0') return g_cardType.load(std::memory_order_relaxed);
  const eGraphCardType detected = ClassifyVendor(g_vendor);
  if (detected != GRAPH_CARD_UNKNOWN) g_cardType.store(detected, std::memory_order_relaxed);
  g_detectionState.store(1, std::memory_order_release);
  return g_cardType.load(std::memory_order_relaxed);
}
