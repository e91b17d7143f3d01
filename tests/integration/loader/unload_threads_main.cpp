// unload_threads_main.cpp - unloads the DLL while a thread that had an
// exception pass through the library lives on, then lets that thread end.
//
// The library keeps such a thread's exception state in a fiber-local slot
// whose clean-up is code of the DLL; the system runs it when the thread ends,
// which is after the unload here. Unloading must have run it already, or the
// thread's end calls into unmapped code.
//
// usage: zn_unload_threads LIBRARY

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zn_unload_threads LIBRARY\n");
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) return 3;
  auto* global = reinterpret_cast<ZnGlobal*>(GetProcAddress(library, zn::test::kGlobalExport));
  auto setName =
      reinterpret_cast<SetNameFn>(GetProcAddress(library, zn::test::kSetGetAppNameImplExport));
  Worker worker;
  worker.check =
      reinterpret_cast<CheckFn>(GetProcAddress(library, zn::test::kIsInCapture2DAppContextExport));
  if (global == nullptr || setName == nullptr || worker.check == nullptr) return 4;
  strcpy(global->capture2DAppName, "com.example.app");
  setName(ThrowingGuestName);

  worker.checked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  worker.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, Run, &worker, 0, nullptr);
  if (thread == nullptr) return 5;
  WaitForSingleObject(worker.checked, INFINITE);
  printf("caught=%d\n", worker.caught ? 1 : 0);

  printf("unloaded=%d\n", FreeLibrary(library) != FALSE ? 1 : 0);
  printf("stillLoaded=%d\n", GetModuleHandleA("znutils.dll") != nullptr ? 1 : 0);
  fflush(stdout);
  SetEvent(worker.release);
  // A thread whose end faults in unmapped code never ends cleanly; the
  // process is then cut short rather than left to the fault handler.
  if (WaitForSingleObject(thread, 20000) != WAIT_OBJECT_0) {
    printf("threadEnded=0\n");
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 6);
  }
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  printf("threadEnded=%d\n", code == 0 ? 1 : 0);
  CloseHandle(thread);
  return 0;
}
