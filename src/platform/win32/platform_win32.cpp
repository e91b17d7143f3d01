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

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/win32/lock_spin.h"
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

bool MakeDirectory(const char* path) {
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

void OpenConsole() {
  FreeConsole();
  AllocConsole();
  // The reopened streams replace stdout/stderr for good; their FILE pointers
  // are the same objects, so the results need not be kept.
  (void)freopen("CONOUT$", "w+t", stdout);
  (void)freopen("CONOUT$", "w+t", stderr);
}

FileHandle OpenForReading(const char* path) {
  wchar_t wide[kWidePathUnits];
  if (!ToWide(path, wide, kWidePathUnits)) return kInvalidFile;
  return FromHandle(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle OpenForWriting(const char* path, OpenMode mode) {
  wchar_t wide[kWidePathUnits];
  if (!ToWide(path, wide, kWidePathUnits)) return kInvalidFile;
  const DWORD disposition = mode == OpenMode::kOpenAlways ? OPEN_ALWAYS : CREATE_ALWAYS;
  return FromHandle(CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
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
  InitializeCriticalSectionAndSpinCount(section, LogLockSpinCount(ProcessAffinity()));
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
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(record)) != FALSE;
#if defined(__GNUC__) || defined(__clang__)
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
#include <vector>

namespace zn::platform {
namespace {

// UTF-8 to UTF-16 for the wide calls; empty when the text is not UTF-8.
// Of any length, unlike the library's own paths.
std::wstring ReplacementPathToWide(const char* path) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (!ToWide(path, &wide[0], length)) return {};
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

bool GetFileIdentity(FileHandle file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(ToHandle(file), &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// A folder is opened for the right to add entries, which the system checks
// against its security as a create would (Wine grants it whatever the Unix
// permissions say); a file is judged by its read-only attribute, since any
// open for writing could keep the library out of it.
bool MayWrite(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(error);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0 || FailWith(ERROR_ACCESS_DENIED, error);
  const HANDLE folder = CreateFileW(wide.c_str(), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return Fail(error);
  CloseHandle(folder);
  return true;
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

namespace {

// The attributes a person gives a settings file, which the new one keeps.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD Settable(DWORD attributes) {
  const DWORD kept = attributes & kKeptAttributes;
  return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

// One MoveFileExW, which is one rename. ReplaceFileW, which would keep the
// old file's identity, is several steps: Wine moves the old file away before
// the new one comes in, so that for a moment there is no file at all, and on
// Windows a failure between its steps (ERROR_UNABLE_TO_MOVE_REPLACEMENT)
// leaves the old file gone. The new file takes the old one's security in
// TakeOverAccess and its attributes here.
bool MoveFileOver(const char* from, const char* to, bool replaceExisting, bool evenReadOnly,
                  FileError* error) {
  const std::wstring source = ReplacementPathToWide(from);
  const std::wstring target = ReplacementPathToWide(to);
  if (source.empty() || target.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
  const DWORD old = replaceExisting ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (old == INVALID_FILE_ATTRIBUTES)
    return MoveFileExW(source.c_str(), target.c_str(), flags) != FALSE || Fail(error);
  const bool readOnly = (old & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !evenReadOnly) return FailWith(ERROR_ACCESS_DENIED, error);
  if (!SetFileAttributesW(source.c_str(), Settable(old))) return Fail(error);
  // A read-only file cannot be replaced: it is made writable for the move,
  // and made read-only again if the move fails; the new file is read-only.
  DWORD code = ERROR_SUCCESS;
  if (readOnly && !SetFileAttributesW(target.c_str(), Settable(old & ~FILE_ATTRIBUTE_READONLY)))
    code = GetLastError();
  else if (MoveFileExW(source.c_str(), target.c_str(), flags))
    return true;
  else
    code = GetLastError();
  if (readOnly) SetFileAttributesW(target.c_str(), Settable(old));
  // The new file stays behind as the lock, which its editor removes.
  SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
  return FailWith(code, error);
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

bool RemoveEmptyFolder(const char* path, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  return RemoveDirectoryW(wide.c_str()) != FALSE || Fail(error);
}

// A Windows link is replaced as a name, as MoveFileExW replaces it; a name
// that the system cannot resolve (links that loop: Wine, which shows a Unix
// link as the file it names, answers ERROR_CANT_RESOLVE_FILENAME) is a link
// that cannot be followed.
bool FollowLinks(const char* path, char* buffer, size_t size, FileError* error) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (!wide.empty() && GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetLastError() == ERROR_CANT_RESOLVE_FILENAME)
    return FailWith(ERROR_CANT_RESOLVE_FILENAME, error);
  const size_t length = strlen(path);
  if (length + 1 > size) return FailWith(ERROR_FILENAME_EXCED_RANGE, error);
  memcpy(buffer, path, length + 1);
  return true;
}

// Wine shows a Unix link only as the file it names, or, when it names none
// that it can reach, as a name it cannot resolve.
bool IsLink(const char* path) {
  const std::wstring wide = ReplacementPathToWide(path);
  if (wide.empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsReadOnly(const char* path) {
  const std::wstring wide = ReplacementPathToWide(path);
  const DWORD attributes =
      wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

namespace {

constexpr SECURITY_INFORMATION kOwnerAndAccess =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// A file's owner, group and access list, self-relative; false with the
// system's error code in `code`.
bool ReadSecurity(const std::wstring& path, std::vector<uint64_t>* descriptor, DWORD* size,
                  DWORD* code) {
  DWORD needed = 0;
  if (!GetFileSecurityW(path.c_str(), kOwnerAndAccess, nullptr, 0, &needed) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return *code = GetLastError(), false;
  descriptor->assign(needed / sizeof(uint64_t) + 1, 0);
  if (!GetFileSecurityW(path.c_str(), kOwnerAndAccess, descriptor->data(), needed, &needed))
    return *code = GetLastError(), false;
  *size = needed;
  return true;
}

}  // namespace

// The old file's owner, group and access list, given while the new file is
// still empty. Setting another owner takes a privilege; without it the new
// file is this process's, with the old file's access list all the same. A
// new file that has them already (made in the same folder by the same user)
// is left as it is: Wine turns an access list that is set into Unix
// permissions of its own (rwx for the group too).
bool TakeOverAccess(FileHandle /*file*/, const char* newFile, const char* oldFile,
                    FileError* error) {
  if (oldFile == nullptr) return true;  // the folder's, as for any new file
  const std::wstring target = ReplacementPathToWide(newFile);
  const std::wstring old = ReplacementPathToWide(oldFile);
  if (target.empty() || old.empty()) return FailWith(ERROR_NO_UNICODE_TRANSLATION, error);
  std::vector<uint64_t> wanted, present;
  DWORD wantedSize = 0, presentSize = 0, code = ERROR_SUCCESS;
  if (!ReadSecurity(old, &wanted, &wantedSize, &code))
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || FailWith(code, error);
  if (ReadSecurity(target, &present, &presentSize, &code) && presentSize == wantedSize &&
      memcmp(present.data(), wanted.data(), wantedSize) == 0)
    return true;
  const PSECURITY_DESCRIPTOR security = wanted.data();
  return SetFileSecurityW(target.c_str(), kOwnerAndAccess, security) != FALSE ||
         SetFileSecurityW(target.c_str(), GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          security) != FALSE ||
         SetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, security) != FALSE ||
         Fail(error);
}

}  // namespace zn::platform
