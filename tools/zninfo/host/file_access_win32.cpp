// file_access_win32.cpp - a replacement file takes over the old one's owner and access list.
//
// The one call of zninfo's editor that takes advapi32.dll, in a file of its
// own beside the rest of the editor's Windows calls.

#include <string.h>

#include <string>
#include <vector>

#include "zninfo/host/files_win32.h"

namespace zn::zninfo {

namespace {

constexpr SECURITY_INFORMATION kOwnerAndAccess =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// A file's owner, group and access list, self-relative; false with the
// system's error code in `code`.
bool ReadSecurity(const std::wstring& path, std::vector<uint64_t>* descriptor, DWORD* size,
                  DWORD* code) {
  DWORD needed = 0;
  if (!g_fileCalls.getFileSecurity(path.c_str(), kOwnerAndAccess, nullptr, 0, &needed) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return *code = GetLastError(), false;
  descriptor->assign(needed / sizeof(uint64_t) + 1, 0);
  if (!g_fileCalls.getFileSecurity(path.c_str(), kOwnerAndAccess, descriptor->data(), needed,
                                   &needed))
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

}  // namespace zn::zninfo
