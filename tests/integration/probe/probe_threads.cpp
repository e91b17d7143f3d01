// probe_threads.cpp - scenarios about the host's threads and the DLL: whether
// the loader still calls the DLL for every thread, and whether threads that
// use the library and end leave memory behind.

#if defined(_WIN32)

#include <windows.h>
#include <winternl.h>

#include <intrin.h>

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <stdexcept>

#include "probe.h"
#include "znutils.h"

namespace {

using zn::probe::Print;

// The head of the loader's record of a module, as Windows and Wine lay it
// out on x64; Flags follows the base name.
struct LoaderEntry {
  LIST_ENTRY inLoadOrder;
  LIST_ENTRY inMemoryOrder;
  LIST_ENTRY inInitializationOrder;
  void* dllBase;
  void* entryPoint;
  ULONG sizeOfImage;
  UNICODE_STRING fullDllName;
  UNICODE_STRING baseDllName;
  ULONG flags;
};
static_assert(offsetof(LoaderEntry, flags) == 104, "loader entry layout");
// Set by a successful DisableThreadLibraryCalls: no thread attach or detach
// call for this module.
constexpr ULONG kDontCallForThreads = 0x00040000;

const LoaderEntry* FindLoaderEntry(HMODULE module) {
  // By offset, as the x64 layout has them, since the SDK's, mingw-w64's and
  // Wine's headers name these fields differently: the PEB's address at
  // gs:0x60, its loader data at 0x18, the in-memory-order list at 0x20 there.
  const char* peb = reinterpret_cast<const char*>(__readgsqword(0x60));
  const char* loaderData = *reinterpret_cast<const char* const*>(peb + 0x18);
  const LIST_ENTRY* head = reinterpret_cast<const LIST_ENTRY*>(loaderData + 0x20);
  for (const LIST_ENTRY* link = head->Flink; link != head; link = link->Flink) {
    const LoaderEntry* entry = CONTAINING_RECORD(link, LoaderEntry, inMemoryOrder);
    if (entry->dllBase == module) return entry;
  }
  return nullptr;
}

// Committed private memory, region by region: what Windows reports as private
// bytes, and what Wine, which leaves that counter zero, can answer too.
long long PrivateBytes() {
  long long total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr;
       VirtualQuery(address, &region, sizeof(region)) == sizeof(region);
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
      total += static_cast<long long>(region.RegionSize);
  }
  return total;
}

const char* ThrowingGuestName() { throw std::runtime_error("no guest"); }

// What a host thread does with the library before it ends: one log line, and
// optionally a capture-2D check whose guest-name function throws through the
// library (so the library's runtime catches and rethrows on this thread).
DWORD WINAPI UseLibrary(void* parameter) {
  LogWrite(false, "churn", "thread %u", static_cast<unsigned>(GetCurrentThreadId()));
  if (parameter != nullptr) {
    try {
      znIsInCapture2DAppContext(parameter);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}

bool RunThreads(int count, void* parameter) {
  for (int i = 0; i < count; ++i) {
    HANDLE thread = CreateThread(nullptr, 0, UseLibrary, parameter, 0, nullptr);
    if (thread == nullptr) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  return true;
}

}  // namespace

ZN_PROBE_SCENARIO(ThreadCalls, "thread-calls") {
  const LoaderEntry* entry = FindLoaderEntry(GetModuleHandleA("znutils.dll"));
  Print("found", entry != nullptr);
  if (entry == nullptr) return 1;
  Print("threadCallsOff", (entry->flags & kDontCallForThreads) != 0);
  return 0;
}

// thread-churn COUNT [throw]: private bytes after a warm-up, and their growth
// over COUNT more threads.
ZN_PROBE_SCENARIO(ThreadChurn, "thread-churn") {
  if (argc < 1) return 2;
  const int count = atoi(argv[0]);
  const bool throwing = argc > 1 && strcmp(argv[1], "throw") == 0;
  static char context;
  void* parameter = nullptr;
  if (throwing) {
    strcpy(g_znGlobal.capture2DAppName, "com.example.app");
    znSetGetAppNameImpl(ThrowingGuestName);
    parameter = &context;
  }
  // The first threads settle the heaps and the log file.
  if (!RunThreads(count / 10, parameter)) return 1;
  const long long before = PrivateBytes();
  if (!RunThreads(count, parameter)) return 1;
  Print("privateBytesBefore", before);
  Print("privateBytesGrowth", PrivateBytes() - before);
  return 0;
}

#endif  // _WIN32
