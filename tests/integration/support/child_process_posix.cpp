// child_process_posix.cpp - child processes and folders for native tests.

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "child_process.h"

// Runs child programs through fork and execve, with one pipe into the child's standard input and
// one out of its output, and sets up the temporary folder that a test hands to them. The
// constructor starts the child, ReadMore pulls raw output that ReadLine and Wait share through
// pending_, and Wait closes the input, drains the output and reaps the child. ReadLine and
// WriteLine therefore belong before Wait. In Native, -1 marks a descriptor or pid that is already
// given up, which keeps the destructor from releasing it twice.
extern char** environ;

namespace zn::test {

struct RunningProcess::Native {
  pid_t pid = -1;
  int outputRead = -1;
  int inputWrite = -1;
};

// Nothing to undo here: the folder reaches a child only through its environment, so no system
// setting was changed.
void ReleaseAppDataFolder(const std::filesystem::path&) {}

void MakeWritable(const std::filesystem::path& path) {
  struct stat status;
  // chmod follows links, so a link is left alone lest its target change. The mask drops the
  // file-type bits and the owner bits are added: 0444 becomes 0744.
  if (lstat(path.c_str(), &status) == 0 && !S_ISLNK(status.st_mode))
    chmod(path.c_str(), (status.st_mode & 07777) | S_IRWXU);
}

std::filesystem::path MakeAppDataFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zn-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void AddAppDataToEnvironment(const std::filesystem::path& appData, Environment* environment) {
  // A test that sets the variable itself (or removes it) keeps its value.
  environment->emplace("XDG_CONFIG_HOME", appData.string());
}

std::filesystem::path TestProgramPath(const std::string& name) {
  char self[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) throw std::runtime_error("readlink /proc/self/exe failed");
  // readlink writes no terminator, so the length it returned bounds the string.
  return std::filesystem::path(std::string(self, length)).parent_path() / name;
}

RunningProcess::RunningProcess(const std::filesystem::path& program,
                               const std::vector<std::string>& args, const Environment& environment,
                               bool withErrors)
    : native_(new Native) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* equals = strchr(*entry, '=');
    // The value starts after the first '=', so "A=b=c" gives A the value "b=c".
    if (equals != nullptr)
      variables[std::string(static_cast<const char*>(*entry), equals)] = equals + 1;
  }
  for (const auto& [name, value] : environment) {
    if (value.empty())
      variables.erase(name);
    else
      variables[name] = value;
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : variables) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp and argv point into these strings, so both string vectors must be complete before their
  // pointers are taken and stay unchanged until execve.
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings{program.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int output[2], input[2];
  // Close-on-exec keeps the pipe ends out of the new program; the copies dup2 makes below do not
  // carry the flag and survive.
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  native_->pid = fork();
  if (native_->pid < 0) throw std::runtime_error("fork failed");
  if (native_->pid == 0) {
    dup2(output[1], STDOUT_FILENO);
    if (withErrors) dup2(output[1], STDERR_FILENO);
    dup2(input[0], STDIN_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve failed. The parent sees exit code 127, and _exit skips the parent's
    // exit handlers and buffered output.
    _exit(127);
  }
  // While the parent held its own copy of the write end, reading the output would never reach its
  // end.
  close(output[1]);
  close(input[0]);
  native_->outputRead = output[0];
  native_->inputWrite = input[1];
}

RunningProcess::~RunningProcess() {
  // The pipes close before the wait, so a child blocked on reading its input sees the end of it
  // and can finish.
  if (native_->inputWrite >= 0) close(native_->inputWrite);
  if (native_->outputRead >= 0) close(native_->outputRead);
  if (native_->pid > 0) {
    int status = 0;
    waitpid(native_->pid, &status, 0);
  }
  delete native_;
}

bool RunningProcess::ReadMore(std::string* output) {
  char chunk[4096];
  const ssize_t count = read(native_->outputRead, chunk, sizeof(chunk));
  if (count <= 0) return false;
  output->append(chunk, static_cast<size_t>(count));
  return true;
}

void RunningProcess::WriteLine(const std::string& line) {
  const std::string bytes = line + "\n";
  if (write(native_->inputWrite, bytes.data(), bytes.size()) < 0) {
    // The probe has gone; Wait() reports how it ended.
  }
}

int RunningProcess::Wait(std::string* rest, int bound) {
  // Tells the child that no more input comes; a program reading to the end of its input would
  // otherwise not end.
  close(native_->inputWrite);
  native_->inputWrite = -1;
  std::string output;
  output.swap(pending_);
  // The output ends when the program does (or closes it); a program past
  // its bound is killed, which ends it too.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
  bool timedOut = false;
  for (;;) {
    if (bound >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{native_->outputRead, POLLIN, 0};
      // poll gets only the time left, so output that keeps trickling in does not extend the bound.
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
        kill(native_->pid, SIGKILL);
        timedOut = true;
        break;
      }
    }
    if (!ReadMore(&output)) break;
  }
  int status = 0;
  waitpid(native_->pid, &status, 0);
  native_->pid = -1;
  if (rest) *rest = output;
  if (timedOut) return kTimedOut;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal is reported as in a shell: signal 11 gives 139.
  return 128 + WTERMSIG(status);
}

int RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const Environment& environment, std::string* output, int bound, bool withErrors) {
  RunningProcess process(program, args, environment, withErrors);
  return process.Wait(output, bound);
}

}  // namespace zn::test
