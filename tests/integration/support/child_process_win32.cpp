// child_process_win32.cpp - child processes and folders for tests under Wine.

#include <windows.h>

#include <stdio.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace zn::test {
namespace {

// Starts a test program with CreateProcess, its standard input and output redirected to pipes. The
// constructor quotes the arguments into one command line, merges the environment into a block and
// hands over the child's pipe ends. ReadMore then supplies the output to ReadLine and Wait, and
// Wait returns the exit code. Null handles in Native mark what was not opened or is already
// closed, which the destructor relies on.
std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The parent's environment with `extra` applied, as a CreateProcess block.
std::string EnvironmentBlock(const Environment& extra) {
  std::map<std::string, std::string> variables;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry != '\0'; entry += strlen(entry) + 1) {
    // Searching from the second character splits "=C:=C:\dir" into the name "=C:" and the value
    // "C:\dir".
    const char* equals = strchr(entry + 1, '=');  // "=C:=C:\" entries start with '='
    if (equals != nullptr) variables[std::string(entry, equals)] = equals + 1;
  }
  FreeEnvironmentStringsA(strings);
  for (const auto& [name, value] : extra) {
    if (value.empty())
      variables.erase(name);
    else
      variables[name] = value;
  }
  std::string block;
  for (const auto& [name, value] : variables) block += name + "=" + value + '\0';
  // Every entry ends in a NUL and one more ends the block: A=1, NUL, B=2, NUL, NUL.
  block += '\0';
  return block;
}

}  // namespace

struct RunningProcess::Native {
  PROCESS_INFORMATION process{};
  HANDLE outputRead = nullptr;
  HANDLE inputWrite = nullptr;
};

namespace {

// The user's shell folder that CSIDL_APPDATA reads, and Wine's own value of
// it, to which it is set back (a test that died with it pointed elsewhere
// leaves nothing behind that the next one keeps).
const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kDefaultAppData[] = L"%USERPROFILE%\\AppData\\Roaming";

void SetAppDataShellFolder(const std::wstring& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    throw std::runtime_error("the user's shell folders cannot be opened");
  const LONG set = RegSetValueExW(key, L"AppData", 0, REG_EXPAND_SZ,
                                  reinterpret_cast<const BYTE*>(folder.c_str()),
                                  static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (set != ERROR_SUCCESS) throw std::runtime_error("the app-data shell folder cannot be set");
}

// The folders of the homes alive in this process, the newest last: a test
// with two sees the newer one's until it goes.
std::vector<std::filesystem::path>& LiveAppDataFolders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

}  // namespace

std::filesystem::path MakeAppDataFolder() {
  wchar_t temp[MAX_PATH] = {};
  if (GetTempPathW(MAX_PATH, temp) == 0) throw std::runtime_error("no temporary folder");
  static unsigned made = 0;
  for (;;) {
    const std::filesystem::path folder =
        std::filesystem::path(temp) /
        ("zn-test-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount64()) + "-" + std::to_string(++made));
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      SetAppDataShellFolder(folder.wstring());
      LiveAppDataFolders().push_back(folder);
      char seen[MAX_PATH] = {};
      if (!SHGetSpecialFolderPathA(nullptr, seen, CSIDL_APPDATA, FALSE) ||
          std::filesystem::path(seen) != folder) {
        ReleaseAppDataFolder(folder);
        throw std::runtime_error("the app-data shell folder does not follow its setting");
      }
      return folder;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("no app-data folder");
  }
}

void ReleaseAppDataFolder(const std::filesystem::path& appData) {
  std::vector<std::filesystem::path>& live = LiveAppDataFolders();
  live.erase(std::remove(live.begin(), live.end(), appData), live.end());
  SetAppDataShellFolder(live.empty() ? std::wstring(kDefaultAppData) : live.back().wstring());
}

void MakeWritable(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

void AddAppDataToEnvironment(const std::filesystem::path&, Environment*) {}

std::filesystem::path TestProgramPath(const std::string& name) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path() / (name + ".exe");
}

RunningProcess::RunningProcess(const std::filesystem::path& program,
                               const std::vector<std::string>& args, const Environment& environment,
                               bool withErrors)
    : native_(new Native) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE outputWrite = nullptr, inputRead = nullptr;
  if (!CreatePipe(&native_->outputRead, &outputWrite, &inherit, 0) ||
      !CreatePipe(&inputRead, &native_->inputWrite, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(native_->outputRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(native_->inputWrite, HANDLE_FLAG_INHERIT, 0);

  std::string commandLine = Quote(program.string());
  for (const std::string& arg : args) commandLine += " " + Quote(arg);
  std::string block = EnvironmentBlock(environment);

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = outputWrite;
  startup.hStdError = withErrors ? outputWrite : GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = inputRead;
  // Wine answers ERROR_INTERNAL_ERROR when the new process's Unix side ended
  // before it told the server its start-up was done, before any DLL entry
  // point or code of the program ran (a start that the program itself ends
  // says its own status). The cause met here lies in Wine and the kernel, not
  // in this start: Debian's wine64 loader has no preloader and sits at
  // 0x7d000000, and a recent x86-64 kernel (7.3 here) starts its brk heap
  // anywhere in the 1 GB above it. In about one start of 10,000 the young heap
  // covers 0x7ffe0000, the page where Wine maps the shared user data, and
  // the loader exits ("failed to map the shared user data: c0000018", unseen
  // under WINEDEBUG=-all). A new start draws a new heap, so only such a start
  // is made again, at most kStartRetries times, each said on standard error;
  // every other failure, and whatever the program does once it runs, is the
  // test's.
  constexpr int kStartRetries = 3;
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0;; ++attempt) {
    started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, block.data(),
                             nullptr, &startup, &native_->process);
    error = started ? 0 : GetLastError();
    if (started || error != ERROR_INTERNAL_ERROR || attempt == kStartRetries) break;
    fprintf(
        stderr,
        "harness: the start of %s ended before the program ran (error %lu); starting it again\n",
        commandLine.c_str(), static_cast<unsigned long>(error));
    fflush(stderr);
  }
  CloseHandle(outputWrite);
  CloseHandle(inputRead);
  if (!started)
    throw std::runtime_error("CreateProcess failed (error " + std::to_string(error) +
                             "): " + commandLine);
}

RunningProcess::~RunningProcess() {
  if (native_->inputWrite) CloseHandle(native_->inputWrite);
  if (native_->outputRead) CloseHandle(native_->outputRead);
  if (native_->process.hProcess) {
    // After Wait() this returns at once. Otherwise the child gets ten seconds, and is then left
    // running while its handles are closed.
    WaitForSingleObject(native_->process.hProcess, 10000);
    CloseHandle(native_->process.hProcess);
    CloseHandle(native_->process.hThread);
  }
  delete native_;
}

bool RunningProcess::ReadMore(std::string* output) {
  char chunk[4096];
  DWORD read = 0;
  // Once the last writer has closed the pipe, ReadFile fails, so a failure is the normal end of
  // output.
  if (!::ReadFile(native_->outputRead, chunk, sizeof(chunk), &read, nullptr) || read == 0)
    return false;
  output->append(chunk, read);
  return true;
}

void RunningProcess::WriteLine(const std::string& line) {
  const std::string bytes = line + "\n";
  DWORD written = 0;
  ::WriteFile(native_->inputWrite, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
}

int RunningProcess::Wait(std::string* rest, int bound) {
  CloseHandle(native_->inputWrite);
  native_->inputWrite = nullptr;
  std::string output;
  output.swap(pending_);
  // A program past its bound is ended by a watcher, which closes its end of
  // the output too, so that the read below returns.
  std::atomic<bool> timedOut{false};
  std::thread watcher;
  if (bound >= 0)
    watcher = std::thread([this, bound, &timedOut] {
      if (WaitForSingleObject(native_->process.hProcess, static_cast<DWORD>(bound)) ==
          WAIT_TIMEOUT) {
        timedOut = true;
        TerminateProcess(native_->process.hProcess, 1);
      }
    });
  while (ReadMore(&output)) {
  }
  WaitForSingleObject(native_->process.hProcess, INFINITE);
  if (watcher.joinable()) watcher.join();
  DWORD code = 0;
  GetExitCodeProcess(native_->process.hProcess, &code);
  if (rest) *rest = output;
  return timedOut ? kTimedOut : static_cast<int>(code);
}

int RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const Environment& environment, std::string* output, int bound, bool withErrors) {
  RunningProcess process(program, args, environment, withErrors);
  return process.Wait(output, bound);
}

}  // namespace zn::test
