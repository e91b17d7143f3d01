// loader_main.cpp - loads the library at run time, uses it, and unloads it.
//
// Unloading must destroy g_znGlobal once, releasing the nodes that a client
// put into its lists (LeakSanitizer reports them otherwise on Linux), and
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
  for (uint64_t i = 0; i < 100; ++i) {
    global->listA.push_back(ZnListItem16{{i, i}});
    global->listB.push_back(ZnListItem8{i});
  }
  logWrite(true, "loader", "before unload");
  int32_t size = 0;
  unsigned char* block = getBuffer(100, &size);
  if (block == nullptr) return 2;
  memset(block, 0x5A, static_cast<size_t>(size));
  releaseBuffer(block);

  printf("unloaded=%d\n", Unload(module) ? 1 : 0);
  printf("logStillHeld=%d\n", CanOpenForWriting(argv[2]) ? 0 : 1);
  // Reading the block after the unload: AddressSanitizer stops the program
  // here if the unload freed it.
  printf("scratchKept=%d\n", block[0] == 0x5A && block[size - 1] == 0x5A ? 1 : 0);
  return 0;
}
