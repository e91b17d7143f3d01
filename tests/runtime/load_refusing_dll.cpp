// Loads the DLL named on the command line, which refuses to attach.

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const HMODULE module = LoadLibraryA(argv[1]);
  std::printf("LoadLibrary %s\n", module == nullptr ? "failed" : "succeeded");
  return module == nullptr ? 0 : 1;
}
