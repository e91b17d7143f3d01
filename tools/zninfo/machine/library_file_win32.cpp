// library_file_win32.cpp - the library's file on Windows: its size, its last
// write and its version resource.

#include <windows.h>

#include <wchar.h>

#include <string>
#include <vector>

#include "zninfo/host/host.h"
#include "zninfo/machine/machine_facts_win32.h"

namespace zn::zninfo {
namespace {

// Fills one LibraryFileFacts from three independent sources: the build identity, the file's
// attributes and its version resource. Where the attributes or the version cannot be had, the
// reason goes into fileWhy or versionWhy and the other facts are still gathered. VersionResource
// writes straight into the struct, so SystemLibraryFile needs no result from it, and UnixSeconds
// brings the last write to the 1970 epoch that the struct uses.
int64_t UnixSeconds(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // A FILETIME counts 100 ns ticks since 1601, and 11644473600 seconds lie between then and 1970:
  // 116444736000000000 ticks give 0. The cast comes before the subtraction so that earlier times
  // turn negative instead of wrapping.
  return static_cast<int64_t>(ticks / 10000000u) - 11644473600LL;
}

// The fixed part of the version resource, "1.0.0.0", and its "FileVersion" text.
bool VersionResource(const std::wstring& path, LibraryFileFacts* f) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0)
    return f->versionWhy = "no version resource: " + SystemMessage(GetLastError()), false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
    return f->versionWhy = "the version resource cannot be read: " + SystemMessage(GetLastError()),
           false;
  // VerQueryValueW hands out pointers into block, so block must outlive fixed, translations and
  // text, and none of them is freed.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO))
    return f->versionWhy = "the version resource has no fixed file version", false;
  // Each DWORD packs two 16-bit parts, high word first: 0x00010002 gives "1.2".
  f->fileVersion = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionLS));
  f->versionSource = "the version resource";
  // The text a person sees on the file's Details tab, in its first language.
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  // From here on a failure only leaves productVersion empty; the fixed version already stands, so
  // the result stays true.
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translations), &length) &&
      translations != nullptr && length >= sizeof(Translation)) {
    // Language 0x0409 with code page 0x04B0 asks for \StringFileInfo\040904b0\ProductVersion, 39
    // characters and the NUL.
    wchar_t query[64];
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
             translations[0].codePage);
    wchar_t* text = nullptr;
    if (VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length) &&
        text != nullptr && length > 0)
      f->productVersion = Narrow(text, wcsnlen(text, length));
  }
  return true;
}

}  // namespace

LibraryFileFacts SystemLibraryFile(const std::string& path) {
  LibraryFileFacts f;
  f.path = path;
  f.buildIdentity = LibraryBuildIdentity(path);
  const std::wstring wide = Widen(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    f.fileKnown = true;
    f.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    f.lastWrite = UnixSeconds(data.ftLastWriteTime);
  } else {
    f.fileWhy = "cannot be examined: " + SystemMessage(GetLastError());
  }
  VersionResource(wide, &f);
  return f;
}

}  // namespace zn::zninfo
