// bench_threads_win32.cpp - what loading the DLL adds to every thread of the
// process that loads it.
//
// The same program is run as it is and with --load=znutils.dll, which loads
// the DLL before any thread is made (as a module of the layer would). The
// program never links the DLL, so without the flag nothing of the DLL is in
// the process. --load=shell32.dll loads what the DLL imports beyond kernel32
// and msvcrt, and everything that brings, without the DLL itself. The
// benchmark's name says what was loaded.

#include <benchmark/benchmark.h>
#include <string.h>

#include <string>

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

// Loads the DLL that each --load=NAME names, and takes those arguments out;
// answers the names joined by '+', empty when there were none, or null when
// one could not be loaded.
const char* LoadRequested(int* argc, char** argv, std::string* loaded) {
  constexpr char kFlag[] = "--load=";
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (strncmp(argv[i], kFlag, sizeof(kFlag) - 1) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    const char* name = argv[i] + sizeof(kFlag) - 1;
    if (LoadLibraryA(name) == nullptr) return nullptr;
    if (!loaded->empty()) *loaded += "+";
    *loaded += name;
  }
  *argc = kept;
  return loaded->c_str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string loaded;
  if (LoadRequested(&argc, argv, &loaded) == nullptr) return 1;
  const std::string name = "ThreadCreateJoin/" + (loaded.empty() ? "alone" : "loaded:" + loaded);
  benchmark::RegisterBenchmark(name.c_str(), ThreadCreateJoin)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
