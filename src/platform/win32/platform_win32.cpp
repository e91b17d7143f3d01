// platform_win32.cpp - the Win32 backend of the platform layer.
//
// Thin wrappers over kernel32 and shell32 with the exact arguments the library
// has always used (share modes, dispositions, folder identifiers), so that the
// DLL behaves towards other processes as the layer's modules expect.

#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include "platform/win32/windows_support.h"

// kInvalidFile (-1) is the bit pattern of INVALID_HANDLE_VALUE.
static_assert(sizeof(zn::platform::FileHandle) == sizeof(HANDLE), "FileHandle must hold a HANDLE");
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(zn::platform::Lock::storage),
              "Lock storage too small for a critical section");

namespace zn::platform {

const char* const kBackendName = "win32";
const char kPathSeparator = '\\';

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

// ===========================================================================
// Files that zninfo edits and reads while the library may be running. Paths
// are UTF-8 and go to the wide calls, so that a folder name in any script
// works whatever the system's code page is. (Its includes are here, with
// it, so that the section stays one block.)

#include <string.h>

#include <string>

namespace zn::platform {
namespace {

// UTF-8 to UTF-16 for the wide calls; empty when the text is not UTF-8.
std::wstring ReplacementPathToWide(const char* path) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length) - 1);
  return wide;
}

bool FailWith(DWORD code, FileError* error) {
  if (error == nullptr) return false;
  error->code = code;
  wchar_t message[256] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     message, sizeof(message) / sizeof(message[0]), nullptr);
  if (length == 0 || WideCharToMultiByte(CP_UTF8, 0, message, -1, error->text, sizeof(error->text),
                                         nullptr, nullptr) == 0)
    snprintf(error->text, sizeof(error->text), "system error %lu",
             static_cast<unsigned long>(code));
  // The system's messages end in a line end, which a sentence around it does not want.
  size_t end = strlen(error->text);
  while (end > 0 && (error->text[end - 1] == '\r' || error->text[end - 1] == '\n' ||
                     error->text[end - 1] == ' '))
    error->text[--end] = '\0';
  return false;
}

bool Fail(FileError* error) { return FailWith(GetLastError(), error); }

FileHandle OpenWide(const char* path, DWORD access, DWORD share, DWORD disposition,
                    FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) {
    FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
    return kInvalidFile;
  }
  const HANDLE handle = CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) Fail(error);
  return FromHandle(handle);
}

}  // namespace

FileHandle OpenForReadingShared(const char* path, FileError* error) {
  return OpenWide(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING, error);
}

bool ReadSome(FileHandle file, void* buffer, uint32_t size, uint32_t* count, FileError* error) {
  DWORD read = 0;
  if (!::ReadFile(ToHandle(file), buffer, size, &read, nullptr)) return Fail(error);
  *count = read;
  return true;
}

bool SeekTo(FileHandle file, uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(ToHandle(file), position, nullptr, FILE_BEGIN) != FALSE;
}

FileHandle CreateNewFile(const char* path, FileError* error) {
  return OpenWide(path, GENERIC_WRITE, 0, CREATE_NEW, error);
}

bool WriteAll(FileHandle file, const void* data, size_t size, FileError* error) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(ToHandle(file), next, chunk, &written, nullptr)) return Fail(error);
    if (written == 0) return FailWith(ERROR_DISK_FULL, error);
    next += written;
    size -= written;
  }
  return true;
}

bool FlushToDisk(FileHandle file, FileError* error) {
  return FlushFileBuffers(ToHandle(file)) != FALSE || Fail(error);
}

bool MoveFileOver(const char* from, const char* to, bool replaceExisting, FileError* error) {
  const std::wstring source = ReplacementPathToWide(from);
  const std::wstring target = ReplacementPathToWide(to);
  if (source.empty() || target.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(source.c_str(), target.c_str(), flags) != FALSE || Fail(error);
}

bool RemoveFile(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  return DeleteFileW(wide.c_str()) != FALSE || Fail(error);
}

bool CreateFolder(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  return CreateDirectoryW(wide.c_str(), nullptr) != FALSE || Fail(error);
}

}  // namespace zn::platform
