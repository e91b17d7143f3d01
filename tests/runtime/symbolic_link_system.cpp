// symbolic_link_system.cpp - the start-up code's system functions over
// kernel32, with the symbolic links of ScopedSymbolicLink made as Windows
// shows them. This program's msvcp140.dll is taken to have none of the
// runtime's functions, so that the start-up code's own always run.

#include "symbolic_link_system.h"

#include <msvcp140_gaps_system.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Stands in for kernel32 by passing calls on to it and changing the answers for names and handles
// that count as symbolic links. A ScopedSymbolicLink puts a name and its target in one list.
// CreateFileW looks names up there and notes in a second list each handle that it opened on the
// link itself. Queries by name then go by the first list and queries by handle by the second,
// until CloseHandle drops the handle. Both lists are plain globals without a lock, so links and
// handles belong on one thread.
struct Link {
  std::wstring name;
  std::wstring target;
};

std::vector<Link> links;
std::vector<HANDLE> linksOpenedAsLinks;  // with FILE_FLAG_OPEN_REPARSE_POINT

// Compares the whole spelling without regard to case: C:\A\Link finds c:\a\link, but a relative
// path to the same entry does not. The pointer leads into the vector and holds only until a link
// is added or removed.
const Link* FindLink(const wchar_t* name) {
  for (const Link& link : links)
    if (CompareStringOrdinal(link.name.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL) return &link;
  return nullptr;
}

bool OpenedAsLink(HANDLE file) {
  return std::find(linksOpenedAsLinks.begin(), linksOpenedAsLinks.end(), file) !=
         linksOpenedAsLinks.end();
}

}  // namespace

namespace zn_test {

ScopedSymbolicLink::ScopedSymbolicLink(const std::filesystem::path& link,
                                       const std::filesystem::path& target) {
  links.push_back({link.wstring(), target.wstring()});
}

// Takes off the newest entry, whichever object is destroyed, so links must end in the reverse
// order of their making, as locals in a scope do.
ScopedSymbolicLink::~ScopedSymbolicLink() { links.pop_back(); }

}  // namespace zn_test

namespace zn_gaps_system {

FARPROC GetProcAddress(HMODULE, const char*) { return nullptr; }

HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE model) {
  const Link* link = FindLink(name);
  if (link == nullptr)
    return ::CreateFileW(name, access, share, security, disposition, flags, model);
  // A plain open goes to the target, and its handle is not noted, so later queries on it tell the
  // target's own attributes. The target is not looked up in turn: one step is followed.
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0)
    return ::CreateFileW(link->target.c_str(), access, share, security, disposition, flags, model);
  // The entry on disk is an ordinary file or folder, so nothing in the handle itself tells that it
  // stands for a link; it has to be remembered.
  const HANDLE file = ::CreateFileW(name, access, share, security, disposition, flags, model);
  if (file != INVALID_HANDLE_VALUE) linksOpenedAsLinks.push_back(file);
  return file;
}

BOOL CloseHandle(HANDLE handle) {
  // Forgotten before the close, because Windows gives handle values out again: a stale entry would
  // make some later file look like a link.
  linksOpenedAsLinks.erase(
      std::remove(linksOpenedAsLinks.begin(), linksOpenedAsLinks.end(), handle),
      linksOpenedAsLinks.end());
  return ::CloseHandle(handle);
}

DWORD GetFileAttributesW(const wchar_t* name) {
  const DWORD attributes = ::GetFileAttributesW(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || FindLink(name) == nullptr) return attributes;
  // Asked by name, Windows describes the link and not its target. A folder's 0x10 becomes 0x410
  // here.
  return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
}

BOOL GetFileAttributesExW(const wchar_t* name, GET_FILEEX_INFO_LEVELS level, void* data) {
  if (!::GetFileAttributesExW(name, level, data)) return FALSE;
  if (FindLink(name) != nullptr)
    static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(data)->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  if (!::GetFileInformationByHandle(file, info)) return FALSE;
  if (OpenedAsLink(file)) info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return TRUE;
}

BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info,
                                  DWORD size) {
  if (!::GetFileInformationByHandleEx(file, type, info, size)) return FALSE;
  if (!OpenedAsLink(file)) return TRUE;
  // The tag has a meaning only together with the reparse bit, so both are set. Classes other than
  // these two go back as kernel32 filled them.
  if (type == FileAttributeTagInfo) {
    auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(info);
    tag->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    tag->ReparseTag = IO_REPARSE_TAG_SYMLINK;
  } else if (type == FileBasicInfo) {
    static_cast<FILE_BASIC_INFO*>(info)->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return TRUE;
}

// From here to the end each function hands its arguments to kernel32 and looks at neither list.
BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, void* info,
                                DWORD size) {
  return ::SetFileInformationByHandle(file, type, info, size);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) {
  return ::SetFilePointerEx(file, distance, position, method);
}

BOOL SetEndOfFile(HANDLE file) { return ::SetEndOfFile(file); }

BOOL CreateDirectoryW(const wchar_t* name, SECURITY_ATTRIBUTES* security) {
  return ::CreateDirectoryW(name, security);
}

BOOL CopyFileW(const wchar_t* source, const wchar_t* target, BOOL failIfExists) {
  return ::CopyFileW(source, target, failIfExists);
}

HANDLE FindFirstFileExW(const wchar_t* pattern, FINDEX_INFO_LEVELS level, void* data,
                        FINDEX_SEARCH_OPS search, void* filter, DWORD flags) {
  return ::FindFirstFileExW(pattern, level, data, search, filter, flags);
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) { return ::FindNextFileW(find, data); }

BOOL FindClose(HANDLE find) { return ::FindClose(find); }

}  // namespace zn_gaps_system
