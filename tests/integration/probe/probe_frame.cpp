// probe_frame.cpp - scenarios about loading: the configuration record, the
// shared global record and thread notifications.

#include <string.h>

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "probe.h"
#include "znutils.h"

namespace {

using zn::probe::Hex;
using zn::probe::Print;

// Each comparison adds 0 or 1, so this counts bytes and not their values: a 32-bit field holding 3
// adds one, 0x0101 adds two. A size of zero gives 0.
size_t CountNonZero(const void* data, size_t size) {
  size_t count = 0;
  for (size_t i = 0; i < size; ++i) count += static_cast<const unsigned char*>(data)[i] != 0;
  return count;
}

void PrintConfig(const ZnConfig& config) {
  Print("traceLevel", config.traceLevel);
  Print("console", config.console);
  Print("fps", config.fps);
  Print("gpuVersion", config.gpuVersion);
  Print("disableFenceSync", config.disableFenceSync);
  // Counts over the whole record, named fields and any padding included, so a record that is zero
  // but for traceLevel 3 prints nonZeroBytes=1 and reservedNonZero=0.
  Print("nonZeroBytes", static_cast<long long>(CountNonZero(&config, sizeof(config))));
  Print("reservedNonZero",
        static_cast<long long>(CountNonZero(config.reserved0, sizeof(config.reserved0)) +
                               CountNonZero(config.reserved1, sizeof(config.reserved1)) +
                               CountNonZero(config.reserved2, sizeof(config.reserved2))));
}

}  // namespace

ZN_PROBE_SCENARIO(ShowConfig, "config") {
  PrintConfig(*znGetConfig());
  return 0;
}

// Replaces the record and reads it back through the same pointer.
ZN_PROBE_SCENARIO(ReplaceConfig, "config-replace") {
  const ZnConfig* before = znGetConfig();
  ZnConfig mine;
  // Filling every byte first gives the reserved parts and any padding known, non-zero contents, so
  // the memcmp below can compare the whole record.
  memset(&mine, 0xA5, sizeof(mine));
  mine.traceLevel = 3;
  znSetConfig(&mine);
  Print("samePointer", znGetConfig() == before ? 1 : 0);
  Print("equal", memcmp(znGetConfig(), &mine, sizeof(mine)) == 0 ? 1 : 0);
  return 0;
}

ZN_PROBE_SCENARIO(ShowGlobal, "global") {
  const ZnGlobal& global = g_znGlobal;
  Print("leading", Hex(global.leading, sizeof(global.leading)));
  Print("listAEmpty", global.listA.empty() ? 1 : 0);
  Print("listBEmpty", global.listB.empty() ? 1 : 0);
  // Counts past any terminator, so a stray byte behind an empty name still shows.
  Print("capture2DAppNameNonZero",
        static_cast<long long>(CountNonZero(global.capture2DAppName, 256)));
  Print("field64", static_cast<long long>(global.field64));
  Print("field16a", global.field16a);
  Print("field8", global.field8);
  Print("fieldFloatIsZero", global.fieldFloat == 0.0f ? 1 : 0);
  Print("field16b", global.field16b);
  Print("field32a", global.field32a);
  Print("field32b", global.field32b);
  Print("tail64", Hex(global.tail64, sizeof(global.tail64)));
  Print("lockCount", global.lock.LockCount);
  return 0;
}

// Fills the lists (released at unload) and uses the critical section.
ZN_PROBE_SCENARIO(UseGlobal, "global-use") {
  for (int i = 0; i < 1000; ++i) {
    // push_back runs in this program, so the nodes come from its allocator although the list
    // object is the library's; whatever destroys the list must free them into the same heap.
    g_znGlobal.listA.push_back(ZnListItem16{{static_cast<uint64_t>(i), 1}});
    g_znGlobal.listB.push_back(ZnListItem8{static_cast<uint64_t>(i)});
  }
#if defined(_WIN32)
  EnterCriticalSection(&g_znGlobal.lock);
  Print("entered", 1);
  LeaveCriticalSection(&g_znGlobal.lock);
  // A critical section lets its owner enter again, so only a try from another thread can show that
  // the leave above really released it.
  std::thread other([] {
    Print("otherTryEnter", TryEnterCriticalSection(&g_znGlobal.lock) ? 1 : 0);
    LeaveCriticalSection(&g_znGlobal.lock);
  });
  other.join();
#endif
  Print("listASize", static_cast<long long>(g_znGlobal.listA.size()));
  return 0;
}

// A thread made after load must not run into the library's entry point; it
// only has to run and end normally.
ZN_PROBE_SCENARIO(StartThread, "thread") {
  // A plain int is enough, because join orders the thread's write before the read below; without
  // the join, destroying the joinable thread would also terminate the process.
  int ran = 0;
  std::thread worker([&ran] { ran = 1; });
  worker.join();
  Print("threadRan", ran);
  return 0;
}
