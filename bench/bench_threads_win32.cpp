// bench_threads_win32.cpp - what loading the DLL adds to every thread of the
// process that loads it.
//
// The same program is run twice, once as it is and once with
// --with-znutils, which loads znutils.dll before any thread is made (as a
// module of the layer would). The program never links the DLL, so without
// the flag nothing of the DLL is in the process. The benchmark's name says
// which of the two ran.

#include <benchmark/benchmark.h>
#include <string.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

DWORD WINAPI DoNothing(LPVOID /*parameter*/) { return 0; }

void ThreadCreateJoin(benchmark::State& state) {
  for (auto _ : state) {
    HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    if (thread == nullptr) {
      state.SkipWithError("CreateThread failed");
      break;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

// Takes --with-znutils out of the arguments; true when it was there.
bool TakeLoadFlag(int* argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (strcmp(argv[i], "--with-znutils") == 0)
      found = true;
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const bool load = TakeLoadFlag(&argc, argv);
  if (load && LoadLibraryW(L"znutils.dll") == nullptr) return 1;
  benchmark::RegisterBenchmark(load ? "ThreadCreateJoin/znutils_loaded" : "ThreadCreateJoin/alone",
                               ThreadCreateJoin)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
