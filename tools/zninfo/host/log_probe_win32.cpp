// log_probe_win32.cpp - whether another process holds a log file, on Windows:
// the processes that have it open, as the system lists them.

#include <windows.h>

#include <string>
#include <vector>

#include "zninfo/host/calls_win32.h"
#include "zninfo/host/host.h"
#include "zninfo/host/text_win32.h"

namespace zn::zninfo {

namespace {

// NtQueryInformationFile's list of the processes that have a file open
// (FileProcessIdsUsingFileInformation), which the Restart Manager reads too.
constexpr int kProcessIdsUsingFile = 47;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct StatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};

// The file name of a process's program; empty when it cannot be had.
std::wstring ProgramName(HANDLE process) {
  std::vector<wchar_t> name(32768);
  DWORD length = static_cast<DWORD>(name.size());
  if (!Win32().queryFullProcessImageName(process, 0, name.data(), &length)) return {};
  std::wstring program(name.data(), length);
  return program.substr(program.find_last_of(L"\\/") + 1);
}

std::wstring Lowered(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// "NAME (PID)" for a process that has the file open and may keep the
// library out of it; empty for this one and another zninfo, which only ever
// reads log files.
std::string OtherUser(ULONG_PTR id, const std::wstring& ownProgram) {
  if (id == GetCurrentProcessId()) return {};
  const HANDLE process =
      Win32().openProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  const std::wstring program = process != nullptr ? ProgramName(process) : std::wstring();
  if (process != nullptr) CloseHandle(process);
  if (!program.empty() && Lowered(program) == ownProgram) return {};
  return (program.empty() ? std::string("a process") : Narrow(program.data(), program.size())) +
         " (" + std::to_string(id) + ")";
}

}  // namespace

LogFileAccess ProbeLogFile(const std::string& path, std::string* why) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = Win32().getFileAttributes(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return *why = SystemMessage(GetLastError()), LogFileAccess::kCannotOpen;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return *why = "it is a folder", LogFileAccess::kCannotOpen;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return *why = SystemMessage(ERROR_ACCESS_DENIED) + ": the file is read-only",
           LogFileAccess::kCannotOpen;

  // Attribute access only: an open that asks for no data takes part in no
  // sharing check, so it neither fails on the library's handle nor makes
  // the library's own open fail.
  const HANDLE file = Win32().createFile(wide.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return *why = SystemMessage(GetLastError()), LogFileAccess::kCannotOpen;
  const auto query = Win32().queryInformationFile;
  std::vector<ULONG_PTR> list(64);
  LONG status = kStatusInfoLengthMismatch;
  while (query != nullptr && status == kStatusInfoLengthMismatch && list.size() < 65536) {
    StatusBlock block = {};
    status = query(file, &block, list.data(), static_cast<ULONG>(list.size() * sizeof(list[0])),
                   kProcessIdsUsingFile);
    if (status == kStatusInfoLengthMismatch) list.resize(list.size() * 4);
  }
  CloseHandle(file);
  if (query == nullptr || status != 0) {
    // Wine 8 answers "not implemented" (and its Restart Manager lists no
    // process at all), so nothing can be said there.
    char code[16];
    snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(status));
    *why = std::string("the system does not say which processes have the file open (status ") +
           code + ")";
    return LogFileAccess::kUnknown;
  }
  std::vector<wchar_t> self(32768);
  const DWORD selfLength =
      GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  std::wstring ownProgram(self.data(), selfLength);
  ownProgram = Lowered(ownProgram.substr(ownProgram.find_last_of(L"\\/") + 1));
  // ULONG NumberOfProcessIdsInList, then the ULONG_PTR list, aligned.
  const ULONG count = *reinterpret_cast<const ULONG*>(list.data());
  std::string users;
  for (ULONG i = 0; i < count && i + 1 < list.size(); ++i) {
    const std::string user = OtherUser(list[i + 1], ownProgram);
    if (!user.empty()) users += (users.empty() ? "" : ", ") + user;
  }
  if (users.empty()) return LogFileAccess::kFree;
  // The list names every process with a handle to the file, also one that
  // only reads it and lets others write, which keeps no one out; telling
  // the two apart would take an open that could itself keep the library out.
  *why = "open in: " + users;
  return LogFileAccess::kUnknown;
}

}  // namespace zn::zninfo
