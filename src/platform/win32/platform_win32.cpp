// platform_win32.cpp - the Win32 backend of the platform layer.
//
// Thin wrappers over kernel32 and shell32 with the exact arguments the library
// has always used (share modes, dispositions, folder identifiers), so that the
// DLL behaves towards other processes as the layer's modules expect.

#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/win32/windows_support.h"

// kInvalidFile (-1) is the bit pattern of INVALID_HANDLE_VALUE.
static_assert(sizeof(zn::platform::FileHandle) == sizeof(HANDLE), "FileHandle must hold a HANDLE");
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(zn::platform::Lock::storage),
              "Lock storage too small for a critical section");
static_assert(sizeof(INIT_ONCE) <= sizeof(zn::platform::OnceFlag::storage),
              "OnceFlag storage too small for an INIT_ONCE");

namespace zn::platform {

const char* const kBackendName = "win32";
const char kPathSeparator = '\\';

size_t NativeLength(const char* utf8) { return strlen(utf8); }

// MAX_PATH holds the terminating NUL.
size_t MaxPathLength() { return MAX_PATH - 1; }

void DisableThreadNotifications(void* module) {
  DisableThreadLibraryCalls(static_cast<HMODULE>(module));
}

FolderResult GetAppDataFolder(char* buffer, size_t size) {
  // SHGetSpecialFolderPathA writes up to MAX_PATH characters.
  if (size < MAX_PATH) return FolderResult::kTooLong;
  return SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_APPDATA, FALSE) != FALSE
             ? FolderResult::kOk
             : FolderResult::kUnavailable;
}

bool PathExists(const char* path) { return _access(path, 0) == 0; }

bool MakeDirectory(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool GetEnvironmentValue(const char* name, char* buffer, size_t size) {
  const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  const DWORD length = GetEnvironmentVariableA(name, buffer, capacity);
  // 0: unset (or empty); >= capacity: too long, nothing was copied.
  return length != 0 && length < capacity;
}

void OpenConsole() {
  FreeConsole();
  AllocConsole();
  // The reopened streams replace stdout/stderr for good; their FILE pointers
  // are the same objects, so the results need not be kept.
  (void)freopen("CONOUT$", "w+t", stdout);
  (void)freopen("CONOUT$", "w+t", stderr);
}

FileHandle OpenForReading(const char* path) {
  return FromHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle OpenForWriting(const char* path, OpenMode mode) {
  const DWORD disposition = mode == OpenMode::kOpenAlways ? OPEN_ALWAYS : CREATE_ALWAYS;
  return FromHandle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool GetFileSize(FileHandle file, uint64_t* size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(ToHandle(file), &value)) return false;
  *size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool ReadFile(FileHandle file, void* buffer, uint32_t size) {
  DWORD read = 0;
  return ::ReadFile(ToHandle(file), buffer, size, &read, nullptr) != FALSE;
}

bool SeekToEnd(FileHandle file) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  return SetFilePointerEx(ToHandle(file), zero, nullptr, FILE_END) != FALSE;
}

bool WriteFile(FileHandle file, const void* data, uint32_t size) {
  DWORD written = 0;
  return ::WriteFile(ToHandle(file), data, size, &written, nullptr) != FALSE && written == size;
}

void CloseFile(FileHandle file) { CloseHandle(ToHandle(file)); }

void InitLock(Lock* lock) {
  InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(lock->storage));
}
void EnterLock(Lock* lock) {
  EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(lock->storage));
}
void LeaveLock(Lock* lock) {
  LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(lock->storage));
}

void InitSharedLock(CRITICAL_SECTION* lock) { InitializeCriticalSection(lock); }
void DeleteSharedLock(CRITICAL_SECTION* lock) { DeleteCriticalSection(lock); }

namespace {

struct OnceCall {
  OnceWork work;
  void* context;
};

BOOL CALLBACK RunOnceCall(INIT_ONCE* /*once*/, void* parameter, void** /*result*/) {
  const OnceCall* call = static_cast<const OnceCall*>(parameter);
  call->work(call->context);
  return TRUE;
}

// All zero bytes is INIT_ONCE_STATIC_INIT.
INIT_ONCE* AsInitOnce(OnceFlag* flag) { return reinterpret_cast<INIT_ONCE*>(flag->storage); }

}  // namespace

void CallOnce(OnceFlag* flag, OnceWork work, void* context) {
  OnceCall call{work, context};
  InitOnceExecuteOnce(AsInitOnce(flag), RunOnceCall, &call, nullptr);
}

void ResetOnceFlag(OnceFlag* flag) { InitOnceInitialize(AsInitOnce(flag)); }

bool QueryVersion(OSVERSIONINFOEXA* record) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(record)) != FALSE;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

KernelVersionResult QueryKernelVersion(uint32_t* major, uint32_t* minor) {
  // RTL_OSVERSIONINFOW as RtlGetVersion takes it (276 bytes).
  OSVERSIONINFOW info;
  static_assert(sizeof(info) == 276, "RTL_OSVERSIONINFOW is 276 bytes");
  ZeroMemory(&info, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);

  // Looked up among the loaded modules only: ntdll.dll is never loaded here.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return KernelVersionResult::kUnavailable;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (rtlGetVersion == nullptr) return KernelVersionResult::kUnavailable;
  if (rtlGetVersion(&info) != 0) return KernelVersionResult::kFailed;
  *major = info.dwMajorVersion;
  *minor = info.dwMinorVersion;
  return KernelVersionResult::kOk;
}

bool QueryCounterFrequency(int64_t* ticksPerSecond) {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) return false;
  *ticksPerSecond = frequency.QuadPart;
  return true;
}

void* AllocateBlock(size_t size) { return malloc(size); }
void FreeBlock(void* block) { free(block); }

}  // namespace zn::platform
