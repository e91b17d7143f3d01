// unload_threads_main.cpp - unloads the DLL while a thread that had an
// exception pass through the library lives on, then lets that thread end.
//
// The library keeps such a thread's exception state in a fiber-local slot
// whose clean-up is code of the DLL; the system runs it when the thread ends,
// which is after the unload here. Unloading must have run it already, or the
// thread's end calls into unmapped code.
//
// With --take-every-fls-slot the program first takes every fiber-local slot
// there is, as a host may, and eight threads have an exception pass through
// the library at once: the library must keep their exception state some
// other way, or the first throw ends the process ("terminate called
// recursively").
//
// usage: zn_unload_threads LIBRARY [--take-every-fls-slot]

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <stdexcept>

#include "export_names.h"
#include "znutils.h"

namespace {

using CheckFn = bool (*)(void*);
using SetNameFn = void (*)(const char* (*)());

const char* ThrowingGuestName() { throw std::runtime_error("no guest"); }

struct Worker {
  CheckFn check = nullptr;
  HANDLE checked = nullptr;  // set once the library has caught and rethrown
  HANDLE release = nullptr;  // set when the thread may end
  bool caught = false;
};

DWORD WINAPI Run(void* parameter) {
  Worker* worker = static_cast<Worker*>(parameter);
  static char context;
  try {
    worker->check(&context);
  } catch (const std::runtime_error&) {
    worker->caught = true;
  }
  SetEvent(worker->checked);
  WaitForSingleObject(worker->release, INFINITE);
  return 0;
}

// Takes fiber-local slots until the system has none left; answers how many.
int TakeEveryFlsSlot() {
  int taken = 0;
  while (FlsAlloc(nullptr) != FLS_OUT_OF_INDEXES) ++taken;
  return taken;
}

}  // namespace

int main(int argc, char** argv) {
  const bool takeSlots = argc == 3 && strcmp(argv[2], "--take-every-fls-slot") == 0;
  if (argc != 2 && !takeSlots) {
    fprintf(stderr, "usage: zn_unload_threads LIBRARY [--take-every-fls-slot]\n");
    return 2;
  }
  if (takeSlots) {
    printf("slotsTaken=%d\n", TakeEveryFlsSlot());
    fflush(stdout);
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) return 3;
  auto* global = reinterpret_cast<ZnGlobal*>(GetProcAddress(library, zn::test::kGlobalExport));
  auto setName =
      reinterpret_cast<SetNameFn>(GetProcAddress(library, zn::test::kSetGetAppNameImplExport));
  const int count = takeSlots ? 8 : 1;
  Worker workers[8];
  const auto check =
      reinterpret_cast<CheckFn>(GetProcAddress(library, zn::test::kIsInCapture2DAppContextExport));
  if (global == nullptr || setName == nullptr || check == nullptr) return 4;
  strcpy(global->capture2DAppName, "com.example.app");
  setName(ThrowingGuestName);

  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[8] = {};
  for (int i = 0; i < count; ++i) {
    workers[i].check = check;
    workers[i].checked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    workers[i].release = release;
    threads[i] = CreateThread(nullptr, 0, Run, &workers[i], 0, nullptr);
    if (threads[i] == nullptr) return 5;
  }
  bool caught = true;
  for (int i = 0; i < count; ++i) {
    WaitForSingleObject(workers[i].checked, INFINITE);
    caught = caught && workers[i].caught;
  }
  printf("caught=%d\n", caught ? 1 : 0);

  printf("unloaded=%d\n", FreeLibrary(library) != FALSE ? 1 : 0);
  printf("stillLoaded=%d\n", GetModuleHandleA("znutils.dll") != nullptr ? 1 : 0);
  fflush(stdout);
  SetEvent(release);
  // A thread whose end faults in unmapped code never ends cleanly; the
  // process is then cut short rather than left to the fault handler.
  if (WaitForMultipleObjects(count, threads, TRUE, 20000) == WAIT_TIMEOUT) {
    printf("threadEnded=0\n");
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 6);
  }
  bool ended = true;
  for (int i = 0; i < count; ++i) {
    DWORD code = 1;
    GetExitCodeThread(threads[i], &code);
    ended = ended && code == 0;
    CloseHandle(threads[i]);
  }
  printf("threadEnded=%d\n", ended ? 1 : 0);
  return 0;
}
