// scratch.cpp - lending the shared scratch block.
//
// The block is taken by exchanging the in-use flag with 1 and given back by
// exchanging it with 0; a taker that finds it set gets null at once, never
// waits. The block pointer and its capacity are plain memory, touched only
// by the thread that has just taken the flag, which orders them.

#include <atomic>

#include "base/process_lifetime.h"
#include "platform/platform.h"
#include "scratch/scratch.h"
#include "znutils.h"

namespace zn::scratch {
namespace {

std::atomic<int32_t> g_inUse{0};
unsigned char* g_block = nullptr;
int32_t g_capacity = 0;

bool TryTake() { return g_inUse.exchange(1, std::memory_order_seq_cst) == 0; }
void GiveBack() { g_inUse.exchange(0, std::memory_order_seq_cst); }

}  // namespace

int32_t ChooseSizeClass(int32_t size) {
  for (const int32_t sizeClass : kSizeClasses)
    if (sizeClass > size) return sizeClass;
  return 0;
}

void ResetForTesting() {
  if (g_block != nullptr) platform::FreeBlock(g_block);
  g_block = nullptr;
  g_capacity = 0;
  g_inUse.store(0);
}

}  // namespace zn::scratch

using namespace zn::scratch;

unsigned char* znGetBuffer(int32_t nSize, int32_t* pOutSize) {
  // A null pOutSize is outside the contract; the block is lent all the same,
  // the caller just learns no size.
  int32_t ignored = 0;
  int32_t& outSize = pOutSize != nullptr ? *pOutSize : ignored;
  outSize = 0;

  const int32_t sizeClass = ChooseSizeClass(nSize);
  if (sizeClass == 0) return nullptr;
  if (!TryTake()) return nullptr;

  if (g_block != nullptr && sizeClass <= g_capacity) {
    outSize = g_capacity;
    return g_block;
  }
  // The new block first: when it cannot be had, the old one is still there
  // for the next caller whose request it fits.
  auto* grown =
      static_cast<unsigned char*>(zn::platform::AllocateBlock(static_cast<size_t>(sizeClass)));
  if (grown == nullptr) {
    GiveBack();
    return nullptr;
  }
  if (g_block != nullptr) zn::platform::FreeBlock(g_block);
  // The last block lasts until the process ends, also past an unload.
  zn::base::KeepForTheProcessLifetime(grown);
  g_block = grown;
  g_capacity = sizeClass;
  outSize = sizeClass;
  return grown;
}

void znReleaseBuffer(unsigned char* /*pBuffer*/) { GiveBack(); }
