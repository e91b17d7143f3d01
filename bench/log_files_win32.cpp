// log_files_win32.cpp - the log benchmarks' files on Windows: below the
// prefix's own app-data folder, as the DLL finds it.
//
// The DLL keeps its log file open until the process ends, so that file
// cannot be removed here; the next run removes it before the DLL opens it.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shlobj.h>

#include "log_files.h"

namespace zn::bench {
namespace {

// The instance index, so the log file has a name of the benchmark's own.
constexpr char kIndex[] = "bench";

std::string g_folder;  // <app data>\Tessarin2\gpu_bug
HANDLE g_bareFile = INVALID_HANDLE_VALUE;
CRITICAL_SECTION g_lock;

}  // namespace

bool PrepareFiles() {
  char appData[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, FALSE)) return false;
  const std::string maker = std::string(appData) + "\\Tessarin2";
  g_folder = maker + "\\gpu_bug";
  CreateDirectoryA(maker.c_str(), nullptr);
  CreateDirectoryA(g_folder.c_str(), nullptr);
  if (!SetEnvironmentVariableA("zn_index", kIndex)) return false;
  InitializeCriticalSection(&g_lock);
  DeleteFileA(ScratchPath("gpu-bench.txt").c_str());

  // The library's own open: read and write, others may read, open always.
  const std::string bare = ScratchPath("bare.txt");
  DeleteFileA(bare.c_str());
  g_bareFile = CreateFileA(bare.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_bareFile == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  return SetFilePointerEx(g_bareFile, zero, nullptr, FILE_END) != FALSE;
}

bool WriteBareLine() {
  DWORD written = 0;
  return WriteFile(g_bareFile, kLine, kLineLength, &written, nullptr) != FALSE &&
         written == kLineLength;
}

bool WriteBareLineUnderLock() {
  EnterCriticalSection(&g_lock);
  const bool written = WriteBareLine();
  LeaveCriticalSection(&g_lock);
  return written;
}

std::string ScratchPath(const char* name) { return g_folder + "\\" + name; }

void RemoveFiles() {
  CloseHandle(g_bareFile);
  DeleteFileA(ScratchPath("bare.txt").c_str());
}

}  // namespace zn::bench
