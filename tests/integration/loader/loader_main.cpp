// loader_main.cpp - loads the library at run time, uses it, and unloads it.
//
// Unloading must destroy g_znGlobal once, releasing the nodes that a client
// put into its lists (LeakSanitizer reports them otherwise on Linux; on
// Windows the C runtime's heap, which this program and the DLL share, must
// shrink by them), and
// must leave the log file and the scratch block to the end of the process:
// after the unload this program tries to open the log file for writing
// itself, which the log's share mode refuses while the handle lives, and
// reads the scratch block it borrowed before.
//
// usage: zn_loader LIBRARY LOGFILE

#include <stdio.h>
#include <string.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "export_names.h"
#include "znutils.h"

namespace {

#if defined(_WIN32)
using Module = HMODULE;
Module Load(const char* path) { return LoadLibraryA(path); }
void* Find(Module module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}
bool Unload(Module module) { return FreeLibrary(module) != FALSE; }
extern "C" __declspec(dllimport) intptr_t __cdecl _get_heap_handle(void);
// Bytes of the blocks in use in the C runtime's heap: the client's list
// nodes, allocated here by the client's own runtime, live there, and the
// library must free them into the same heap.
long long HeapBytesInUse() {
  const HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  PROCESS_HEAP_ENTRY entry = {};
  long long total = 0;
  HeapLock(heap);
  while (HeapWalk(heap, &entry))
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
  HeapUnlock(heap);
  return total;
}
bool CanOpenForWriting(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}
#else
using Module = void*;
Module Load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* Find(Module module, const char* name) { return dlsym(module, name); }
bool Unload(Module module) { return dlclose(module) == 0; }
bool CanOpenForWriting(const char* path) {
  const int fd = open(path, O_RDWR);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}
#endif

using LogWriteFn = void (*)(bool, const char*, const char*, ...);
using GetBufferFn = unsigned char* (*)(int32_t, int32_t*);
using ReleaseBufferFn = void (*)(unsigned char*);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: zn_loader LIBRARY LOGFILE\n");
    return 2;
  }
  Module module = Load(argv[1]);
  if (module == nullptr) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  auto* global = static_cast<ZnGlobal*>(Find(module, zn::test::kGlobalExport));
  auto logWrite = reinterpret_cast<LogWriteFn>(Find(module, zn::test::kLogWriteExport));
  auto getBuffer = reinterpret_cast<GetBufferFn>(Find(module, zn::test::kGetBufferExport));
  auto releaseBuffer =
      reinterpret_cast<ReleaseBufferFn>(Find(module, zn::test::kReleaseBufferExport));
  if (global == nullptr || logWrite == nullptr || getBuffer == nullptr ||
      releaseBuffer == nullptr) {
    fprintf(stderr, "exports missing\n");
    return 2;
  }
  // The log sink and the scratch block stay to the end of the process, and
  // standard output gets its buffer on first use: all of them come before
  // the heap is measured.
  logWrite(true, "loader", "before unload");
  int32_t size = 0;
  unsigned char* block = getBuffer(100, &size);
  if (block == nullptr) return 2;
  memset(block, 0x5A, static_cast<size_t>(size));
  releaseBuffer(block);
  printf("loaded=1\n");
#if defined(_WIN32)
  const long long before = HeapBytesInUse();
#endif
  for (uint64_t i = 0; i < 1000; ++i) {
    global->listA.push_back(ZnListItem16{{i, i}});
    global->listB.push_back(ZnListItem8{i});
  }
#if defined(_WIN32)
  const long long withLists = HeapBytesInUse();
#endif

  const bool unloaded = Unload(module);
#if defined(_WIN32)
  const long long after = HeapBytesInUse();
#endif
  printf("unloaded=%d\n", unloaded ? 1 : 0);
#if defined(_WIN32)
  printf("heapBytes=%lld %lld %lld\n", before, withLists, after);
  // 2000 nodes of at least 24 bytes each came, and must have gone again
  // (the rest of the unload frees, rather than takes, heap memory).
  printf("listsAllocated=%d\n", withLists - before >= 2000 * 24 ? 1 : 0);
  printf("listsFreed=%d\n", after <= before ? 1 : 0);
#endif
  printf("logStillHeld=%d\n", CanOpenForWriting(argv[2]) ? 0 : 1);
  // Reading the block after the unload: AddressSanitizer stops the program
  // here if the unload freed it.
  printf("scratchKept=%d\n", block[0] == 0x5A && block[size - 1] == 0x5A ? 1 : 0);
  return 0;
}
