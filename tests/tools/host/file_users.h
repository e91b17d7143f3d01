// file_users.h - whether the system under the tests can say which processes
// have a file open. Wine 8 cannot (NtQueryInformationFile answers "not
// implemented" for the list); zninfo then says that it cannot tell whether
// another process holds a log file, and the tests expect that answer there.

#ifndef ZNUTILS_TESTS_TOOLS_HOST_FILE_USERS_H
#define ZNUTILS_TESTS_TOOLS_HOST_FILE_USERS_H

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zn::test {

inline bool SystemListsFileUsers() {
#if defined(_WIN32)
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
#else
  return true;
#endif
}

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_TOOLS_HOST_FILE_USERS_H
