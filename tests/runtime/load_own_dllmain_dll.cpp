// load_own_dllmain_dll.cpp - loads the DLL named on the command line, calls
// its export and unloads it.

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const HMODULE module = LoadLibraryA(argv[1]);
  if (module == nullptr) {
    std::printf("LoadLibrary failed\n");
    return 1;
  }
  using Answer = int (*)();
  const auto answer = reinterpret_cast<Answer>(GetProcAddress(module, "ZnAnswer"));
  std::printf("answer %d\n", answer != nullptr ? answer() : -1);
  std::fflush(stdout);
  FreeLibrary(module);
  std::printf("unloaded\n");
  return 0;
}
