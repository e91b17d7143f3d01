// log_files_win32.cpp - the log folder's listing and holders on Windows.

#include <windows.h>

#include <string>

#include "zninfo/log_files.h"

namespace zn::zninfo {
namespace {

// Lists a folder's plain files and tells whether another process holds a given file, using the
// wide Win32 calls. Paths come in as UTF-8 and pass through Wide; names and system messages go
// back through Narrow. Both public functions report a failure as text from ErrorText.
std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
  wide.resize(static_cast<size_t>(length) - 1);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  // With -1 as the input length the count includes the terminating null, so "abc" gives 4 and the
  // resize below trims it to 3.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], length, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(length) - 1);
  return narrow;
}

std::string ErrorText(DWORD code) {
  wchar_t message[256] = {};
  // Inserts such as %1 stay as text, since no arguments are passed for them.
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     message, sizeof(message) / sizeof(message[0]), nullptr) == 0)
    return "system error " + std::to_string(code);
  std::string text = Narrow(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// FILETIME counts 100 ns steps from 1601-01-01.
int64_t SecondsSince1970(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // The cast to signed comes before the subtraction, so times before 1970 come out negative;
  // 116444736000000000 ticks give 0.
  return static_cast<int64_t>(ticks / 10000000) - 11644473600LL;
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries, std::string* why) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    *why = ErrorText(GetLastError());
    return false;
  }
  do {
    // In a do-while, continue still evaluates the condition, so the search moves on; this also
    // drops "." and "..".
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entries->push_back(
        {Narrow(found.cFileName), size, true, SecondsSince1970(found.ftLastWriteTime)});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

// Exactly the library's access and sharing, but never creating the file.
Holder ProbeHolder(const std::string& path, std::string* why) {
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    // Closed at once, because while open this handle can itself make another process's open fail.
    CloseHandle(file);
    return Holder::kNone;
  }
  // Taken before ErrorText, whose own system calls may overwrite the last error.
  const DWORD code = GetLastError();
  *why = ErrorText(code);
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? Holder::kProcess
                                                                         : Holder::kUnknown;
}

}  // namespace zn::zninfo
