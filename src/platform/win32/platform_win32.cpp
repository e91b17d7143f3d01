// platform_win32.cpp - the Win32 backend of the platform layer.
//
// Thin wrappers over kernel32 and shell32 with the exact arguments the library
// has always used (share modes, dispositions, folder identifiers), so that the
// DLL behaves towards other processes as the layer's modules expect.
//
// Paths and the instance index are UTF-8 inside the library and UTF-16 at the
// system's edge: the ANSI functions would turn a user name that the code page
// cannot spell into question marks, and the maker folder into a path that
// does not exist. Where the ANSI functions worked, the wide ones name the
// same folders and files.

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/compiler.h"
#include "platform/win32/lock_spin.h"
#include "platform/win32/system_calls_win32.h"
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

// Functions of the library's own, not the imports' addresses: the table is
// then set when the DLL is mapped, before any of its code runs at load.
SystemCalls g_systemCalls = {
    [](LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
       DWORD flags, HANDLE model) {
      return CreateFileW(path, access, share, security, disposition, flags, model);
    },
    [](HANDLE file) { return GetFileType(file); },
    [](HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
      return ::WriteFile(file, data, size, written, overlapped);
    },
    [](LPCWSTR name) { return GetModuleHandleW(name); },
    [](HMODULE module, LPCSTR name) { return GetProcAddress(module, name); },
};

namespace {

// Room for every path the library builds (1023 bytes of UTF-8 are at most
// 1023 UTF-16 units) and its NUL.
constexpr int kWidePathUnits = 1024;

// `utf8` as UTF-16 in `wide`; false for a text that is not valid UTF-8 or
// does not fit, which then names nothing.
bool ToWide(const char* utf8, wchar_t* wide, int units) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, units) != 0;
}

// `wide` as UTF-8 in `buffer` (`size` bytes); false, the buffer untouched,
// when it does not fit or holds a lone surrogate.
bool ToUtf8(const wchar_t* wide, char* buffer, size_t size) {
  const int needed =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (needed == 0 || static_cast<size_t>(needed) > size) return false;
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, buffer, needed, nullptr,
                             nullptr) == needed;
}

}  // namespace

// Invalid sequences count as the replacement characters that stand for them.
size_t NativeLength(const char* utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  return units > 0 ? static_cast<size_t>(units) - 1 : strlen(utf8);
}

// MAX_PATH holds the terminating NUL.
size_t MaxPathLength() { return MAX_PATH - 1; }

void DisableThreadNotifications(void* module) {
  DisableThreadLibraryCalls(static_cast<HMODULE>(module));
}

FolderResult GetAppDataFolder(char* buffer, size_t size) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return FolderResult::kUnavailable;
  return ToUtf8(folder, buffer, size) ? FolderResult::kOk : FolderResult::kTooLong;
}

bool PathExists(const char* path) {
  wchar_t wide[kWidePathUnits];
  return ToWide(path, wide, kWidePathUnits) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFolder(const char* path) {
  wchar_t wide[kWidePathUnits];
  return ToWide(path, wide, kWidePathUnits) && CreateDirectoryW(wide, nullptr) != FALSE;
}

bool GetEnvironmentValue(const char* name, char* buffer, size_t size) {
  wchar_t wideName[256];
  if (!ToWide(name, wideName, 256)) return false;
  // A value of `size` UTF-16 units or more cannot fit `size` bytes of UTF-8.
  // The library's own buffers stay on the stack; zninfo asks for more.
  constexpr DWORD kLargestValue = 32767;
  const DWORD capacity = static_cast<DWORD>(size < kLargestValue + 1 ? size : kLargestValue + 1);
  wchar_t local[kWidePathUnits];
  wchar_t* value = capacity <= kWidePathUnits
                       ? local
                       : static_cast<wchar_t*>(malloc(capacity * sizeof(wchar_t)));
  if (value == nullptr) return false;
  const DWORD length = GetEnvironmentVariableW(wideName, value, capacity);
  // 0: unset (or empty); >= capacity: too long, nothing was copied.
  const bool found = length != 0 && length < capacity && ToUtf8(value, buffer, size);
  if (value != local) free(value);
  return found;
}

void OpenConsoleWindow() {
  FreeConsole();
  AllocConsole();
  // The reopened streams replace stdout/stderr for good; their FILE pointers
  // are the same objects, so the results need not be kept.
  (void)freopen("CONOUT$", "w+t", stdout);
  (void)freopen("CONOUT$", "w+t", stderr);
}

namespace {

// Only a file on a disk is kept: a pipe or a device (CON, NUL, a COM port),
// which a name may open too, could keep a read or a write waiting for as
// long as it likes. A folder does not open without backup semantics.
FileHandle OpenDiskFile(const char* path, DWORD access, DWORD disposition) {
  wchar_t wide[kWidePathUnits];
  if (!ToWide(path, wide, kWidePathUnits)) return kInvalidFile;
  const HANDLE file = g_systemCalls.createFile(wide, access, FILE_SHARE_READ, nullptr, disposition,
                                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kInvalidFile;
  if (g_systemCalls.getFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kInvalidFile;
  }
  return FromHandle(file);
}

}  // namespace

FileHandle OpenForReading(const char* path) {
  return OpenDiskFile(path, GENERIC_READ, OPEN_EXISTING);
}

FileHandle OpenForWriting(const char* path, OpenMode mode) {
  const DWORD disposition = mode == OpenMode::kOpenAlways ? OPEN_ALWAYS : CREATE_ALWAYS;
  return OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE, disposition);
}

bool FileSizeOf(FileHandle file, uint64_t* size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(ToHandle(file), &value)) return false;
  *size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool ReadBytes(FileHandle file, void* buffer, uint32_t size) {
  DWORD read = 0;
  return ::ReadFile(ToHandle(file), buffer, size, &read, nullptr) != FALSE && read == size;
}

bool SeekToEnd(FileHandle file) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  return SetFilePointerEx(ToHandle(file), zero, nullptr, FILE_END) != FALSE;
}

// A write that the file takes only part of goes on with the rest; one that
// fails (ERROR_DISK_FULL) or takes nothing more ends it.
uint32_t WriteBytes(FileHandle file, const void* data, uint32_t size) {
  const char* next = static_cast<const char*>(data);
  uint32_t taken = 0;
  while (taken < size) {
    DWORD written = 0;
    if (!g_systemCalls.writeFile(ToHandle(file), next + taken, size - taken, &written, nullptr) ||
        written == 0)
      break;
    taken += written;
  }
  return taken;
}

void CloseFile(FileHandle file) { CloseHandle(ToHandle(file)); }

namespace {

// The cores the process may run on; 0 when the system does not say.
uint64_t ProcessAffinity() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  return process;
}

}  // namespace

// The system's critical section, with the spin count that lock_spin.h
// chooses for the cores the process may run on.
void InitLock(Lock* lock) {
  CRITICAL_SECTION* section = reinterpret_cast<CRITICAL_SECTION*>(lock->storage);
  InitializeCriticalSectionAndSpinCount(section, LockSpinCount(ProcessAffinity()));
}
void EnterLock(Lock* lock) {
  EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(lock->storage));
}
void LeaveLock(Lock* lock) {
  LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(lock->storage));
}

static_assert(sizeof(CRITICAL_SECTION) == kSharedLockSize, "a critical section's size");
void InitSharedLock(void* section) {
  InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section));
}
void DeleteSharedLock(void* section) {
  DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(section));
}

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

// The platform's record is the system's, field for field.
static_assert(sizeof(VersionRecord) == sizeof(OSVERSIONINFOEXA), "the version record's size");
static_assert(offsetof(VersionRecord, majorVersion) == offsetof(OSVERSIONINFOEXA, dwMajorVersion) &&
                  offsetof(VersionRecord, buildNumber) ==
                      offsetof(OSVERSIONINFOEXA, dwBuildNumber) &&
                  offsetof(VersionRecord, servicePack) ==
                      offsetof(OSVERSIONINFOEXA, szCSDVersion) &&
                  offsetof(VersionRecord, servicePackMajor) ==
                      offsetof(OSVERSIONINFOEXA, wServicePackMajor) &&
                  offsetof(VersionRecord, productType) == offsetof(OSVERSIONINFOEXA, wProductType),
              "the version record's fields");

bool QueryVersion(VersionRecord* record) {
  OSVERSIONINFOEXA system;
  memcpy(&system, record, sizeof(system));
  ZN_ALLOW_DEPRECATED_BEGIN
  const bool answered = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&system)) != FALSE;
  ZN_ALLOW_DEPRECATED_END
  memcpy(record, &system, sizeof(system));
  return answered;
}

KernelVersionResult QueryKernelVersion(uint32_t* major, uint32_t* minor) {
  // RTL_OSVERSIONINFOW as RtlGetVersion takes it (276 bytes).
  OSVERSIONINFOW info;
  static_assert(sizeof(info) == 276, "RTL_OSVERSIONINFOW is 276 bytes");
  ZeroMemory(&info, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);

  // Looked up among the loaded modules only: ntdll.dll is never loaded here.
  HMODULE ntdll = g_systemCalls.getModuleHandle(L"ntdll.dll");
  if (ntdll == nullptr) return KernelVersionResult::kUnavailable;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(g_systemCalls.getProcAddress(ntdll, "RtlGetVersion")));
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
