// guest_identity.cpp - who the guest application is.
//
// Another module registers the function that names the guest application;
// this file answers that name, whether it is one of the listed packages, and
// whether a drawing context belongs to the capture-2D application named in
// g_znGlobal. The last answer is cached for one context, and given again for
// that context even after the names have changed: modules that ask once per
// frame for the same context rely on that answer staying put.

#include <string.h>

#include <atomic>

#include "base/compiler.h"
#include "guest/guest.h"
#include "znutils.h"

namespace zn::guest {
namespace {

using GuestNameFn = const char* (*)();

const char kEmptyText[] = "";

std::atomic<GuestNameFn> g_guestName{nullptr};

// The capture-2D cache, one entry. Checks come from any rendering thread, and
// an entry read half old and half new would hand one context the answer
// worked out for another, for good. So the entry is a sequence lock: the
// sequence is odd while one writer fills the entry, and a reader uses the
// entry only when it saw the same even sequence before and after reading it.
// Nobody waits: a reader that meets a writer, and a writer that meets
// another, work the answer out without the cache.
std::atomic<uint32_t> g_cacheSequence{0};
std::atomic<void*> g_cachedContext{nullptr};
std::atomic<bool> g_cachedResult{false};

const char* FetchGuestName() {
  const GuestNameFn fetch = g_guestName.load(std::memory_order_acquire);
  if (fetch == nullptr) return kEmptyText;
  const char* name = fetch();
  // A null name breaks the function's contract; it is taken as no name.
  return name != nullptr ? name : kEmptyText;
}

// The writer stores the entry with release stores after making the sequence
// odd, and the reader loads it with acquire loads: a reader that sees any of
// a writer's entry stores also sees the odd sequence in its second load of
// the sequence, and drops what it read. (No fences, which ThreadSanitizer
// cannot follow; on x86-64 all of these are plain moves.)
bool FindCached(void* context, bool* result) {
  const uint32_t before = g_cacheSequence.load(std::memory_order_acquire);
  if ((before & 1) != 0) return false;
  void* const cachedContext = g_cachedContext.load(std::memory_order_acquire);
  const bool cachedResult = g_cachedResult.load(std::memory_order_acquire);
  // not covered: only a writer between the two loads
  if (g_cacheSequence.load(std::memory_order_relaxed) != before) return false;
  if (cachedContext == nullptr || cachedContext != context) return false;
  *result = cachedResult;
  return true;
}

// Kept out of line so that the cache hit, which other modules make every
// frame, stays a leaf that saves no registers.
ZN_NOINLINE bool WorkOut(void* context) {
  uint32_t sequence = g_cacheSequence.load(std::memory_order_relaxed);
  // not covered: the exchange fails only for a writer between load and exchange
  const bool owner = (sequence & 1) == 0 && g_cacheSequence.compare_exchange_strong(
                                                sequence, sequence + 1, std::memory_order_acquire,
                                                std::memory_order_relaxed);
  if (!owner) return IsCapture2DName(g_znGlobal.capture2DAppName, FetchGuestName());

  // Keyed before the name is fetched, as the other modules have always seen
  // it: a null context empties the key, so the context cached before is
  // worked out again next time.
  g_cachedContext.store(context, std::memory_order_release);
  bool result = false;
  try {
    result = IsCapture2DName(g_znGlobal.capture2DAppName, FetchGuestName());
  } catch (...) {
    // A guest-name function that throws must not leave the entry claimed
    // for good; the entry keeps no context, and the exception goes on.
    g_cachedContext.store(nullptr, std::memory_order_release);
    g_cacheSequence.store(sequence + 2, std::memory_order_release);
    throw;
  }
  g_cachedResult.store(result, std::memory_order_release);
  g_cacheSequence.store(sequence + 2, std::memory_order_release);
  return result;
}

}  // namespace

bool IsListedPackage(const char* name) {
  for (const char* package : kListedPackages)
    if (strcmp(name, package) == 0) return true;
  return false;
}

bool IsCapture2DName(const char* field, const char* name) {
  for (size_t i = 0; i < kCapture2DNameSize; ++i) {
    const unsigned char expected = static_cast<unsigned char>(field[i]);
    if (expected != static_cast<unsigned char>(name[i])) return false;
    if (expected == '\0') return true;
  }
  return false;
}

namespace internal {
void ResetIdentity() {
  g_guestName.store(nullptr);
  g_cacheSequence.store(0);
  g_cachedContext.store(nullptr);
  g_cachedResult.store(false);
}
}  // namespace internal

}  // namespace zn::guest

using namespace zn::guest;

void znSetGetAppNameImpl(const char* (*pfnImpl)()) {
  g_guestName.store(pfnImpl, std::memory_order_release);
}

const char* znGetGuestAppName() { return FetchGuestName(); }

bool znIsChiJiGuestApp() { return IsListedPackage(FetchGuestName()); }

bool znIsInCapture2DAppContext(void* pContext) {
  // An empty name names no application; the cache is left as it is.
  if (g_znGlobal.capture2DAppName[0] == '\0') return false;
  bool cached = false;
  if (FindCached(pContext, &cached)) return cached;
  return WorkOut(pContext);
}
