// child_process_win32.cpp - child processes and folders for tests under Wine.

#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process.h"

namespace zn::test {
namespace {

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
  block += '\0';
  return block;
}

}  // namespace

struct RunningProcess::Native {
  PROCESS_INFORMATION process{};
  HANDLE outputRead = nullptr;
  HANDLE inputWrite = nullptr;
};

std::filesystem::path HostAppDataFolder(bool* owned) {
  *owned = false;
  char folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, FALSE))
    throw std::runtime_error("no app-data folder");
  return folder;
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
  const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      block.data(), nullptr, &startup, &native_->process);
  const DWORD error = started ? 0 : GetLastError();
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
    WaitForSingleObject(native_->process.hProcess, 10000);
    CloseHandle(native_->process.hProcess);
    CloseHandle(native_->process.hThread);
  }
  delete native_;
}

bool RunningProcess::ReadMore(std::string* output) {
  char chunk[4096];
  DWORD read = 0;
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
