// msvcp140_gaps.cpp - the C++ runtime functions that this STL calls and that
// Wine 8's msvcp140.dll does not export (later Wine versions and the Visual
// C++ runtime do). A module links one only when it uses it, and it runs on
// every system the module goes to: each first looks for the export of its
// name in the process's msvcp140.dll and calls that where there is one; only
// where there is none does it do the work itself, over kernel32, as the
// runtime's own does. Those that Visual C++ links from its import library's
// static part, which no DLL exports, always do the work. Files and the
// system's exports are reached through msvcp140_gaps_system.h only, so that
// a test program can stand a Windows file system in for Wine's.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <locale.h>
#include <stdint.h>
#include <stdlib.h>

#include <xfilesystem_abi.h>
#include <__msvc_system_error_abi.hpp>
#include <__msvc_xlocinfo_types.hpp>
#include <atomic>
#include <xfacet>

#include "msvcp140_gaps_system.h"

namespace {

namespace sys = zn_gaps_system;

// The process's msvcp140.dll's export of one name, looked up once. The DLL
// is normally loaded already, by the module's other imports of it; if not,
// it is loaded from the application's folder or the system's, never from
// the current directory or PATH.
class SystemExport {
 public:
  explicit constexpr SystemExport(const char* name) noexcept : name_(name) {}

  template <class Function>
  Function Find() noexcept {
    intptr_t address = address_.load(std::memory_order_acquire);
    if (address == kUnresolved) {
      address = reinterpret_cast<intptr_t>(Lookup());
      address_.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Function>(address);
  }

 private:
  static constexpr intptr_t kUnresolved = -1;

  FARPROC Lookup() const noexcept {
    HMODULE runtime = GetModuleHandleW(L"msvcp140.dll");
    if (runtime == nullptr)
      runtime = LoadLibraryExW(L"msvcp140.dll", nullptr,
                               LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return runtime != nullptr ? sys::GetProcAddress(runtime, name_) : nullptr;
  }

  const char* name_;
  std::atomic<intptr_t> address_{kUnresolved};
};

// Calls the system's export of the enclosing function's name, with the
// same arguments, where there is one.
#define ZN_CALL_SYSTEM_EXPORT(function, ...)                                                  \
  do {                                                                                        \
    static SystemExport systemExport(#function);                                              \
    if (const auto real = systemExport.Find<decltype(&function)>()) return real(__VA_ARGS__); \
  } while (false)

__std_win_error LastError() { return static_cast<__std_win_error>(GetLastError()); }

void CopyFindData(const WIN32_FIND_DATAW& from, __std_fs_find_data* to) {
  static_assert(sizeof(WIN32_FIND_DATAW) == sizeof(__std_fs_find_data), "find data layout");
  memcpy(to, &from, sizeof(*to));
}

// The collating locale's sort key that ignores case, accents, kana type and
// width: what regex_traits::transform_primary compares equivalence classes
// ([[=a=]]) by. Its length in bytes, or 0 on failure; with no room, the
// length it needs.
size_t PrimaryKey(const wchar_t* locale, const wchar_t* text, size_t length, unsigned char* key,
                  size_t room) {
  constexpr DWORD kPrimary = LCMAP_SORTKEY | LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC |
                             NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;
  return static_cast<size_t>(LCMapStringEx(locale, kPrimary, text, static_cast<int>(length),
                                           reinterpret_cast<wchar_t*>(key), static_cast<int>(room),
                                           nullptr, nullptr, 0));
}

}  // namespace

extern "C" {

__declspec(dllimport) wchar_t** __cdecl ___lc_locale_name_func(void);
__declspec(dllimport) unsigned int __cdecl ___lc_collate_cp_func(void);

// Visual C++ links these two from msvcprt.lib's static part. In the "C"
// locale the key is the text itself.
size_t __stdcall __std_regex_transform_primary_char(char* first1, char* last1, const char* first2,
                                                    const char* last2,
                                                    const _Collvec* collation) noexcept {
  const size_t room = static_cast<size_t>(last1 - first1);
  const size_t length = static_cast<size_t>(last2 - first2);
  const wchar_t* locale =
      collation != nullptr ? collation->_LocaleName : ___lc_locale_name_func()[LC_COLLATE];
  const UINT codePage = collation != nullptr ? collation->_Page : ___lc_collate_cp_func();
  if (locale == nullptr && codePage == CP_ACP) {
    if (length <= room) memcpy(first1, first2, length);
    return length;
  }
  const int wideLength =
      MultiByteToWideChar(codePage, 0, first2, static_cast<int>(length), nullptr, 0);
  if (wideLength <= 0) return static_cast<size_t>(-1);
  auto* wide = static_cast<wchar_t*>(malloc(static_cast<size_t>(wideLength) * sizeof(wchar_t)));
  if (wide == nullptr) return static_cast<size_t>(-1);
  MultiByteToWideChar(codePage, 0, first2, static_cast<int>(length), wide, wideLength);
  const size_t needed = PrimaryKey(locale, wide, static_cast<size_t>(wideLength), nullptr, 0);
  if (needed != 0 && needed <= room)
    PrimaryKey(locale, wide, static_cast<size_t>(wideLength),
               reinterpret_cast<unsigned char*>(first1), room);
  free(wide);
  return needed != 0 ? needed : static_cast<size_t>(-1);
}

// The key's bytes, one to a wide character, so that wcscmp orders keys as
// memcmp orders the bytes.
size_t __stdcall __std_regex_transform_primary_wchar_t(wchar_t* first1, wchar_t* last1,
                                                       const wchar_t* first2, const wchar_t* last2,
                                                       const _Collvec* collation) noexcept {
  const size_t room = static_cast<size_t>(last1 - first1);
  const size_t length = static_cast<size_t>(last2 - first2);
  const wchar_t* locale =
      collation != nullptr ? collation->_LocaleName : ___lc_locale_name_func()[LC_COLLATE];
  if (locale == nullptr) {
    if (length <= room) memcpy(first1, first2, length * sizeof(wchar_t));
    return length;
  }
  const size_t needed = PrimaryKey(locale, first2, length, nullptr, 0);
  if (needed == 0) return static_cast<size_t>(-1);
  if (needed > room) return needed;
  auto* key = static_cast<unsigned char*>(malloc(needed));
  if (key == nullptr) return static_cast<size_t>(-1);
  PrimaryKey(locale, first2, length, key, needed);
  for (size_t i = 0; i < needed; ++i) first1[i] = key[i];
  free(key);
  return needed;
}

void __stdcall _Thrd_sleep_for(unsigned long milliseconds) noexcept {
  ZN_CALL_SYSTEM_EXPORT(_Thrd_sleep_for, milliseconds);
  Sleep(milliseconds);
}

size_t __stdcall __std_system_error_allocate_message(unsigned long messageId,
                                                     char** text) noexcept {
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, messageId, 0, reinterpret_cast<char*>(text), 0, nullptr);
  if (length == 0) {
    *text = nullptr;
    return 0;
  }
  // The system's texts end in a line break, which the message has not.
  size_t size = length;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (size > 0 && isSpace((*text)[size - 1])) --size;
  return size;
}

void __stdcall __std_system_error_deallocate_message(char* text) noexcept { LocalFree(text); }

__std_code_page __stdcall __std_fs_code_page() noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_code_page);
  return static_cast<__std_code_page>(AreFileApisANSI() ? GetACP() : GetOEMCP());
}

__std_fs_convert_result __stdcall __std_fs_convert_narrow_to_wide(__std_code_page codePage,
                                                                  const char* input,
                                                                  int inputLength, wchar_t* output,
                                                                  int outputLength) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_convert_narrow_to_wide, codePage, input, inputLength, output,
                        outputLength);
  const int length = MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, input,
                                         inputLength, output, outputLength);
  return {length, length == 0 && inputLength != 0 ? LastError() : __std_win_error::_Success};
}

__std_fs_convert_result __stdcall __std_fs_convert_wide_to_narrow(__std_code_page codePage,
                                                                  const wchar_t* input,
                                                                  int inputLength, char* output,
                                                                  int outputLength) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_convert_wide_to_narrow, codePage, input, inputLength, output,
                        outputLength);
  const DWORD flags = static_cast<UINT>(codePage) == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
  const int length = WideCharToMultiByte(static_cast<UINT>(codePage), flags, input, inputLength,
                                         output, outputLength, nullptr, nullptr);
  return {length, length == 0 && inputLength != 0 ? LastError() : __std_win_error::_Success};
}

__std_win_error __stdcall __std_fs_directory_iterator_open(const wchar_t* pathSpec,
                                                           __std_fs_dir_handle* handle,
                                                           __std_fs_find_data* results) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_directory_iterator_open, pathSpec, handle, results);
  if (*handle != __std_fs_dir_handle::_Invalid) sys::FindClose(reinterpret_cast<HANDLE>(*handle));
  WIN32_FIND_DATAW data;
  const HANDLE found =
      sys::FindFirstFileExW(pathSpec, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  *handle = static_cast<__std_fs_dir_handle>(reinterpret_cast<intptr_t>(found));
  if (found == INVALID_HANDLE_VALUE) return LastError();
  CopyFindData(data, results);
  return __std_win_error::_Success;
}

__std_win_error __stdcall __std_fs_directory_iterator_advance(
    __std_fs_dir_handle handle, __std_fs_find_data* results) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_directory_iterator_advance, handle, results);
  WIN32_FIND_DATAW data;
  if (!sys::FindNextFileW(reinterpret_cast<HANDLE>(handle), &data)) return LastError();
  CopyFindData(data, results);
  return __std_win_error::_Success;
}

void __stdcall __std_fs_directory_iterator_close(__std_fs_dir_handle handle) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_directory_iterator_close, handle);
  if (handle != __std_fs_dir_handle::_Invalid) sys::FindClose(reinterpret_cast<HANDLE>(handle));
}

// Attributes, size and time come from the directory entry; a link's target
// (with _Follow_symlinks), the link count and a reparse point's tag from
// the opened file.
__std_win_error __stdcall __std_fs_get_stats(const wchar_t* path, __std_fs_stats* stats,
                                             __std_fs_stats_flags flags,
                                             __std_fs_file_attr symlinkHint) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_get_stats, path, stats, flags, symlinkHint);
  using Flags = __std_fs_stats_flags;
  const auto wants = [flags](Flags flag) {
    return (static_cast<unsigned long>(flags) & static_cast<unsigned long>(flag)) != 0;
  };
  unsigned long available = 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!sys::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return LastError();
  const bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool follow = wants(Flags::_Follow_symlinks);
  stats->_Attributes = static_cast<__std_fs_file_attr>(data.dwFileAttributes);
  stats->_File_size =
      (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stats->_Last_write_time = static_cast<long long>(
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  stats->_Reparse_point_tag = __std_fs_reparse_tag::_None;
  available |= static_cast<unsigned long>(Flags::_Attributes) |
               static_cast<unsigned long>(Flags::_Reparse_tag);
  if (!isLink || !follow)
    available |= static_cast<unsigned long>(Flags::_File_size) |
                 static_cast<unsigned long>(Flags::_Last_write_time);
  const bool wantsTag = isLink && !follow && wants(Flags::_Reparse_tag);
  if (wants(Flags::_Link_count) || (isLink && follow) || wantsTag) {
    const DWORD linkFlag = follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE file = sys::CreateFileW(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | linkFlag, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    BOOL ok = sys::GetFileInformationByHandle(file, &info);
    if (ok && wantsTag)
      ok = sys::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof(tag));
    const __std_win_error error = ok ? __std_win_error::_Success : LastError();
    sys::CloseHandle(file);
    if (!ok) return error;
    stats->_Attributes = static_cast<__std_fs_file_attr>(info.dwFileAttributes);
    stats->_File_size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stats->_Last_write_time = static_cast<long long>(
        (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    stats->_Link_count = info.nNumberOfLinks;
    if (wantsTag) stats->_Reparse_point_tag = static_cast<__std_fs_reparse_tag>(tag.ReparseTag);
    available = static_cast<unsigned long>(Flags::_All_data);
  }
  stats->_Available = static_cast<Flags>(available);
  return __std_win_error::_Success;
}

// std::filesystem::resize_file: the end of the file moved to the new size.
__std_win_error __stdcall __std_fs_resize_file(const wchar_t* target, uintmax_t newSize) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_resize_file, target, newSize);
  const HANDLE file = sys::CreateFileW(target, FILE_WRITE_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(newSize);
  const BOOL ok = sys::SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && sys::SetEndOfFile(file);
  const __std_win_error error = ok ? __std_win_error::_Success : LastError();
  sys::CloseHandle(file);
  return error;
}

__std_fs_convert_result __stdcall __std_fs_convert_wide_to_narrow_replace_chars(
    __std_code_page codePage, const wchar_t* input, int inputLength, char* output,
    int outputLength) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_convert_wide_to_narrow_replace_chars, codePage, input, inputLength,
                        output, outputLength);
  const int length = WideCharToMultiByte(static_cast<UINT>(codePage), 0, input, inputLength, output,
                                         outputLength, nullptr, nullptr);
  return {length, length == 0 && inputLength != 0 ? LastError() : __std_win_error::_Success};
}

__std_fs_create_directory_result __stdcall __std_fs_create_directory(
    const wchar_t* directory) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_create_directory, directory);
  if (sys::CreateDirectoryW(directory, nullptr)) return {true, __std_win_error::_Success};
  const __std_win_error error = LastError();
  if (error != __std_win_error::_Already_exists) return {false, error};
  // Only an existing directory (or a link to one) is no failure; a file of
  // that name is.
  const DWORD attributes = sys::GetFileAttributesW(directory);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    const HANDLE target = sys::CreateFileW(
        directory, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return {false, LastError()};
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = sys::GetFileInformationByHandle(target, &info);
    sys::CloseHandle(target);
    if (ok && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return {false, __std_win_error::_Success};
  }
  return {false, __std_win_error::_Already_exists};
}

// The file, the empty directory or the link itself (never a link's target)
// goes, read-only or not: the handle it is deleted through is the one whose
// attributes are looked at, so another name cannot take its place between
// the two.
__std_fs_remove_result __stdcall __std_fs_remove(const wchar_t* target) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_remove, target);
  const HANDLE file = sys::CreateFileW(
      target, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const __std_win_error error = LastError();
    if (error == __std_win_error::_File_not_found || error == __std_win_error::_Path_not_found)
      return {false, __std_win_error::_Success};
    return {false, error};
  }
  // POSIX semantics where the system has them: the name goes at once, and
  // the read-only attribute does not stand in the way.
  struct {
    DWORD Flags;
  } dispositionEx = {0x1 | 0x2 | 0x10};  // DELETE | POSIX_SEMANTICS | IGNORE_READONLY_ATTRIBUTE
  if (sys::SetFileInformationByHandle(file, FileDispositionInfoEx, &dispositionEx,
                                      sizeof(dispositionEx))) {
    sys::CloseHandle(file);
    return {true, __std_win_error::_Success};
  }
  __std_win_error error = LastError();
  if (error == __std_win_error::_Invalid_parameter || error == __std_win_error::_Invalid_function ||
      error == __std_win_error::_Not_supported) {
    // Older systems: the read-only attribute is cleared first, and put back
    // if the file stays.
    FILE_BASIC_INFO basic;
    bool cleared = false;
    if (sys::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      FILE_BASIC_INFO writable = basic;
      writable.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
      if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      cleared =
          sys::SetFileInformationByHandle(file, FileBasicInfo, &writable, sizeof(writable)) != 0;
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (sys::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof(disposition))) {
      sys::CloseHandle(file);
      return {true, __std_win_error::_Success};
    }
    error = LastError();
    if (cleared) sys::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic));
  }
  sys::CloseHandle(file);
  return {false, error};
}

// A regular file onto a name that is free, or that holds another regular
// file and one of the existing-file options allows it: skip_existing leaves
// it, overwrite_existing replaces it, update_existing replaces it only with
// a newer file. The same file under two names is an error.
__std_fs_copy_file_result __stdcall __std_fs_copy_file(const wchar_t* source, const wchar_t* target,
                                                       __std_fs_copy_options options) noexcept {
  ZN_CALL_SYSTEM_EXPORT(__std_fs_copy_file, source, target, options);
  using Options = __std_fs_copy_options;
  const int existing = static_cast<int>(options) & static_cast<int>(Options::_Existing_mask);
  const auto identity = [](const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info) {
    const HANDLE file = sys::CreateFileW(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    const BOOL ok = sys::GetFileInformationByHandle(file, info);
    const __std_win_error error = ok ? __std_win_error::_Success : LastError();
    sys::CloseHandle(file);
    return error;
  };
  BY_HANDLE_FILE_INFORMATION from;
  __std_win_error error = identity(source, &from);
  if (error != __std_win_error::_Success) return {false, error};
  if ((from.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return {false, __std_win_error::_Access_denied};
  BY_HANDLE_FILE_INFORMATION to;
  error = identity(target, &to);
  const bool targetExists = error == __std_win_error::_Success;
  if (!targetExists && error != __std_win_error::_File_not_found &&
      error != __std_win_error::_Path_not_found)
    return {false, error};
  if (targetExists) {
    if (from.dwVolumeSerialNumber == to.dwVolumeSerialNumber &&
        from.nFileIndexHigh == to.nFileIndexHigh && from.nFileIndexLow == to.nFileIndexLow)
      return {false, __std_win_error::_File_exists};
    if ((to.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return {false, __std_win_error::_Access_denied};
    if (existing == static_cast<int>(Options::_Skip_existing))
      return {false, __std_win_error::_Success};
    if (existing == static_cast<int>(Options::_Update_existing) &&
        CompareFileTime(&from.ftLastWriteTime, &to.ftLastWriteTime) <= 0)
      return {false, __std_win_error::_Success};
    if (existing == 0) return {false, __std_win_error::_File_exists};
  }
  if (sys::CopyFileW(source, target, targetExists ? FALSE : TRUE))
    return {true, __std_win_error::_Success};
  return {false, LastError()};
}

}  // extern "C"

namespace std {

// Facets that the runtime would destroy at exit are left to the process's
// end: it ends their lives at the same moment.
void __cdecl _Facet_Register(_Facet_base* /*facet*/) {}

}  // namespace std
