// host_win32.cpp - zninfo's operating-system needs on Windows.

#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "zninfo/host/calls_win32.h"
#include "zninfo/host/host.h"
#include "zninfo/host/text_win32.h"

namespace zn::zninfo {

Win32Calls& Win32() {
  static Win32Calls calls = [] {
    Win32Calls c;
    c.getFileAttributes = GetFileAttributesW, c.createFile = CreateFileW;
    c.queryInformationFile =
        reinterpret_cast<decltype(c.queryInformationFile)>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    c.openProcess = OpenProcess, c.queryFullProcessImageName = QueryFullProcessImageNameW;
    c.loadLibrary = LoadLibraryW, c.getModuleFileName = GetModuleFileNameW;
    return c;
  }();
  return calls;
}

const char kNativeLineEnd[] = "\r\n";

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), size, nullptr,
                      nullptr);
  return narrow;
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length != 0 ? Narrow(text, length) : std::string();
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "system error";
  return message + " (error " + std::to_string(error) + ")";
}

namespace {

struct KeptStream {
  HANDLE handle = nullptr;
  bool console = false;
};

// A handle of zninfo's own to what the standard stream is now: the library's
// freopen closes the one the C runtime holds.
KeptStream Keep(DWORD which) {
  KeptStream kept;
  const HANDLE current = GetStdHandle(which);
  if (current == nullptr || current == INVALID_HANDLE_VALUE) return kept;
  DWORD mode = 0;
  kept.console = GetConsoleMode(current, &mode) != 0;
  if (!DuplicateHandle(GetCurrentProcess(), current, GetCurrentProcess(), &kept.handle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    kept.handle = current;
  return kept;
}

// What a console's screen buffer shows, row by row up to the cursor. False
// when the console cannot be read: Wine without a display gives a process a
// console that takes no output at all.
bool ReadConsoleText(std::string* text) {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  const bool readable = GetConsoleScreenBufferInfo(console, &info) && info.dwSize.X > 0;
  if (readable) {
    const SHORT rows = static_cast<SHORT>(info.dwCursorPosition.Y + (info.dwCursorPosition.X > 0));
    std::vector<wchar_t> row(static_cast<size_t>(info.dwSize.X));
    for (SHORT y = 0; y < rows; ++y) {
      DWORD read = 0;
      if (!ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                       &read))
        break;
      while (read > 0 && (row[read - 1] == L' ' || row[read - 1] == L'\0')) --read;
      *text += Narrow(row.data(), read) + "\n";
    }
  }
  CloseHandle(console);
  return readable;
}

}  // namespace

// Whether what the C runtime writes to stdout, which the library reopened
// on its console as it opened it, reaches that console: a line of zninfo's
// own is written through the same runtime as the library's notices and
// looked for. Where stdout is still a file (the library did not reopen it),
// there is nothing to try, and nothing is written.
bool CrtReachesConsole() {
  const intptr_t handle = _get_osfhandle(_fileno(stdout));
  if (handle == -1) return false;
  if (GetFileType(reinterpret_cast<HANDLE>(handle)) == FILE_TYPE_DISK) return true;
  // As the library writes its notices (fputs, a whole line).
  static const char kProbe[] = "zninfo: this console is read back";
  fputs("zninfo: this console is read back\r\n", stdout);
  fflush(stdout);
  std::string text;
  return ReadConsoleText(&text) && text.find(kProbe) != std::string::npos;
}

constexpr char kKeeperArgument[] = "--zninfo-console-keeper";

// A console lives as long as a process is attached to it. Started by Wine on
// a terminal, zninfo is the only one on its console, so the library's
// FreeConsole would end it; a second process of zninfo's own keeps it alive
// until zninfo has attached to it again. Under cmd.exe the shell keeps it,
// and the keeper only waits.
PROCESS_INFORMATION StartConsoleKeeper() {
  PROCESS_INFORMATION keeper = {};
  std::vector<wchar_t> self(32768);
  if (GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())) == 0) return keeper;
  std::wstring commandLine =
      L"\"" + std::wstring(self.data()) + L"\" " +
      std::wstring(kKeeperArgument, kKeeperArgument + sizeof(kKeeperArgument) - 1);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (!CreateProcessW(self.data(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &keeper))
    return PROCESS_INFORMATION{};
  // Attached once the console lists it beside zninfo.
  for (int i = 0; i < 200; ++i) {
    DWORD processes[4];
    if (GetConsoleProcessList(processes, 4) >= 2) break;
    Sleep(10);
  }
  return keeper;
}

void StopConsoleKeeper(PROCESS_INFORMATION* keeper) {
  if (keeper->hProcess == nullptr) return;
  TerminateProcess(keeper->hProcess, 0);
  CloseHandle(keeper->hProcess);
  CloseHandle(keeper->hThread);
  *keeper = PROCESS_INFORMATION{};
}

struct Streams::Native {
  bool setAside = false;
  KeptStream output, error;
  PROCESS_INFORMATION keeper = {};
  HANDLE console = nullptr;  // the starting console, attached again after the library's
  FILE* capture = nullptr;
  HANDLE captureHandle = nullptr;
  uint64_t taken = 0;
  std::string pending;  // taken back from the library's console
  std::string problem;
  std::string outputProblem;
};

Streams::Streams() : native_(new Native) {}

Streams::~Streams() {
  StopConsoleKeeper(&native_->keeper);
  if (native_->capture != nullptr) fclose(native_->capture);
  if (native_->console != nullptr) CloseHandle(native_->console);
}

void Streams::SetAside() {
  fflush(stdout);
  fflush(stderr);
  native_->output = Keep(STD_OUTPUT_HANDLE);
  native_->error = Keep(STD_ERROR_HANDLE);
  native_->setAside = true;
  if (native_->output.console || native_->error.console) native_->keeper = StartConsoleKeeper();

  wchar_t folder[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"zni", 0, name) == 0) return;
  // "D": deleted when closed, whatever way the process ends.
  native_->capture = _wfopen(name, L"w+bD");
  if (native_->capture == nullptr) return;
  native_->captureHandle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(native_->capture)));
  _dup2(_fileno(native_->capture), _fileno(stdout));
}

void Streams::AfterLoad(bool libraryOpenedConsole) {
  if (!libraryOpenedConsole) return StopConsoleKeeper(&native_->keeper);
  // The library printed its notices into the console it opened.
  fflush(stdout);
  if (!ReadConsoleText(&native_->pending))
    native_->problem =
        "the library opened a console that cannot be read back, so what it printed there is "
        "missing";
  else if (!CrtReachesConsole())
    native_->problem =
        "the library printed into a console that its C runtime writes nothing into, so what "
        "it printed there is missing";
  FreeConsole();
  if (native_->output.console || native_->error.console) {
    // Started from a console: the report goes back to it.
    const DWORD keeper = native_->keeper.dwProcessId;
    if ((keeper != 0 && AttachConsole(keeper)) || AttachConsole(ATTACH_PARENT_PROCESS)) {
      const HANDLE console =
          CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (console != INVALID_HANDLE_VALUE) native_->console = console;
    }
  }
  StopConsoleKeeper(&native_->keeper);
  // What the library prints from here on (its echo of log lines) is captured.
  if (native_->capture != nullptr) {
    if (_fileno(stdout) >= 0) _dup2(_fileno(native_->capture), _fileno(stdout));
    if (_fileno(stderr) >= 0) _dup2(_fileno(native_->capture), _fileno(stderr));
  }
}

std::string Streams::CaptureProblem() const { return native_->problem; }

std::string Streams::TakeCaptured() {
  std::string bytes;
  bytes.swap(native_->pending);
  if (native_->capture == nullptr) return bytes;
  fflush(stdout);
  char block[4096];
  for (;;) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(native_->taken);
    at.OffsetHigh = static_cast<DWORD>(native_->taken >> 32);
    DWORD got = 0;
    if (!::ReadFile(native_->captureHandle, block, sizeof(block), &got, &at) || got == 0) break;
    bytes.append(block, got);
    native_->taken += got;
  }
  return bytes;
}

void Streams::Write(const std::string& text, bool toError) {
  if (!native_->setAside) {
    FILE* stream = toError ? stderr : stdout;
    const bool whole = fwrite(text.data(), 1, text.size(), stream) == text.size();
    if ((fflush(stream) != 0 || !whole) && !toError && native_->outputProblem.empty())
      native_->outputProblem = LastSystemError();
    return;
  }
  const KeptStream& kept = toError ? native_->error : native_->output;
  if (kept.console) {
    // A console shows characters, not bytes: the UTF-8 text goes in as UTF-16.
    const HANDLE console = native_->console != nullptr ? native_->console : kept.handle;
    const std::wstring wide = Widen(text);
    DWORD wrote = 0;
    if (wide.empty() ||
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &wrote, nullptr))
      return;
  }
  if (kept.handle == nullptr) return;
  for (size_t done = 0; done < text.size();) {
    DWORD wrote = 0;
    const BOOL ok = ::WriteFile(kept.handle, text.data() + done,
                                static_cast<DWORD>(text.size() - done), &wrote, nullptr);
    if (!ok || wrote == 0) {
      if (!toError && native_->outputProblem.empty())
        native_->outputProblem = ok ? "it took no more bytes" : LastSystemError();
      return;
    }
    done += wrote;
  }
}

std::string Streams::OutputProblem() const { return native_->outputProblem; }

bool RunAsConsoleKeeper(int argc, char** argv) {
  if (argc != 2 || strcmp(argv[1], kKeeperArgument) != 0) return false;
  // zninfo ends this process as soon as it is back on the console; the
  // timeout only keeps a keeper from outliving a zninfo that died.
  Sleep(60000);
  return true;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // argv holds the arguments in the ANSI code page, which cannot spell every
  // file name.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  return arguments;
}

IndexValue ReadIndexVariable(std::string* value) {
  std::vector<wchar_t> wide(32768);
  const DWORD length =
      GetEnvironmentVariableW(L"zn_index", wide.data(), static_cast<DWORD>(wide.size()));
  if (length == 0 || length >= wide.size()) return IndexValue::kUnset;
  // The library asks for UTF-8 that stands for exactly these units; a lone
  // surrogate has none, and the library then goes on as if it were unset.
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                       static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return IndexValue::kNotUtf16;
  *value = Narrow(wide.data(), length);
  return IndexValue::kSet;
}

void* LoadTheLibrary(std::string* path, std::string* why) {
  SetEnvironmentVariableW(L"zn_index", Widen(OwnInstanceIndex()).c_str());
  // The system's search order starts in zninfo's own folder, where the
  // library is installed beside it; then it looks where a module's DLL is
  // found.
  const HMODULE library = Win32().loadLibrary(L"znutils.dll");
  if (library == nullptr) return *why = "znutils.dll: " + SystemMessage(GetLastError()), nullptr;
  std::vector<wchar_t> name(32768);
  const DWORD length =
      Win32().getModuleFileName(library, name.data(), static_cast<DWORD>(name.size()));
  *path = length == 0 ? std::string("znutils.dll") : Narrow(name.data(), length);
  return reinterpret_cast<void*>(library);
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string LastSystemError() { return SystemMessage(GetLastError()); }

}  // namespace zn::zninfo
