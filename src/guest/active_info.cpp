// active_info.cpp - the published description of the active application.
//
// Modules publish a text about the active application and read it back with
// a change counter; a reader compares the counter with the one it last saw
// to learn whether the text was set again in between, whatever the text.

#include <string.h>

#include <atomic>

#include "base/text_copy.h"
#include "guest/guest.h"
#include "znutils.h"

namespace zn::guest {
namespace {

char g_info[kInfoBufferSize];
// Counted with an atomic add, so that setters on several threads never lose
// a count, and after the text is copied (release), so that a reader that
// sees the new count (acquire) also sees the text that came with it. The
// text itself is plain bytes: a setter racing a reader that is still reading
// the old text can mix the two, and callers order those themselves.
std::atomic<uint32_t> g_changeCounter{0};

}  // namespace

namespace internal {
void ResetActiveInfo() {
  memset(g_info, 0, sizeof(g_info));
  g_changeCounter.store(0);
}
}  // namespace internal

void SetChangeCounterForTesting(uint32_t value) { g_changeCounter.store(value); }

}  // namespace zn::guest

using namespace zn::guest;

void znSetActiveAppInfo(const char* lpszInfo) {
  // Outside the contract; not counted, since nothing was published.
  if (lpszInfo == nullptr) return;
  // Cut to the buffer like the adapter texts, and counted like any other set.
  zn::base::StoreCutText(g_info, lpszInfo);
  g_changeCounter.fetch_add(1, std::memory_order_release);
}

const char* znGetActiveAppInfo(uint32_t* pCounter) {
  if (pCounter != nullptr) *pCounter = g_changeCounter.load(std::memory_order_acquire);
  return g_info;
}
