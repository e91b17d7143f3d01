// probe_scratch.cpp - lending the scratch block from the real library's heap.

#include <string.h>

#include "probe.h"
#include "znutils.h"

namespace {
using zn::probe::Print;
}  // namespace

// The block's life in one process: made, refused while lent, grown to the
// largest class, reused with its contents for a small request.
ZN_PROBE_SCENARIO(Scratch, "scratch") {
  int32_t size = -1;
  unsigned char* first = znGetBuffer(100, &size);
  Print("firstSize", size);
  Print("whileLent", znGetBuffer(100, &size) != nullptr ? 1 : 0);
  Print("whileLentSize", size);
  znReleaseBuffer(first);

  Print("refused", znGetBuffer(14745600, &size) != nullptr ? 1 : 0);
  Print("refusedSize", size);

  unsigned char* largest = znGetBuffer(14745599, &size);
  Print("largestSize", size);
  memset(largest, 0xC3, static_cast<size_t>(size));  // all of it is the caller's
  znReleaseBuffer(nullptr);

  unsigned char* again = znGetBuffer(0, &size);
  Print("reused", again == largest ? 1 : 0);
  Print("reusedSize", size);
  Print("contentsKept", again[size - 1] == 0xC3 ? 1 : 0);
  znReleaseBuffer(again);
  return 0;
}
