// harness.cpp - the portable part of the integration-test harness.

#include "harness.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "child_process.h"

namespace zn::test {

// Gives each test a home folder, runs programs against it and turns their output into values to
// check. RunProbe and RunProgram both end in RunProgramWithin, which adds the home to the
// environment, runs the program to its end and parses the "key=value" lines. ReadLine is the
// buffered line reader of RunningProcess, built on the platform's ReadMore. A key that was not
// printed yields a "<missing ...>" text, so a failed comparison names it.
std::string ProbeResult::Value(const std::string& key) const {
  auto found = values.find(key);
  return found == values.end() ? std::string("<missing " + key + ">") : found->second;
}

namespace {

// Removes `path` and all below it, read-only or not: a file or folder that a
// test made read-only (Windows' attribute, or a mode without write) is made
// writable first, so that nothing of one test is left for the next.
void RemoveWhatever(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link still counts as present and is
  // removed.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return;
  const auto writable = [](const std::filesystem::path& p) { MakeWritable(p); };
  writable(path);
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
    // Each folder is made writable before the iterator steps into it, since one without read and
    // search permission could not be listed.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      writable(it->path());
  }
  // Errors go into a variable because this runs from a destructor, which must not throw.
  std::filesystem::remove_all(path, error);
}

}  // namespace

TestHome::TestHome() : appData_(MakeAppDataFolder()) {}

TestHome::~TestHome() {
  // The system setting is put back before the folder it may name disappears.
  ReleaseAppDataFolder(appData_);
  RemoveWhatever(appData_);
}

void TestHome::WriteSettings(const std::string& content) const {
  std::filesystem::create_directories(makerFolder());
  WriteFileBytes(makerFolder() / "debug.txt", content);
}

ProbeResult TestHome::RunProbe(const std::vector<std::string>& args,
                               const Environment& environment) const {
  return RunProgram("zn_probe", args, environment);
}

ProbeResult TestHome::RunProgram(const std::string& name, const std::vector<std::string>& args,
                                 const Environment& environment, bool errorsToo) const {
  // A bound of -1 means waiting without a limit.
  return RunProgramWithin(-1, name, args, environment, errorsToo);
}

ProbeResult TestHome::RunProgramWithin(int bound, const std::string& name,
                                       const std::vector<std::string>& args,
                                       const Environment& environment, bool withErrors) const {
  Environment full = environment;
  AddAppDataToEnvironment(appData_, &full);
  ProbeResult result;
  result.exitCode =
      RunProcess(TestProgramPath(name), args, full, &result.output, bound, withErrors);
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    // Lines without '=' stay only in output. The first '=' splits, so "a=b=c" stores "b=c" under
    // "a", and a repeated key keeps its last value.
    if (equals != std::string::npos)
      result.values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return result;
}

std::string RunningProcess::ReadLine() {
  for (;;) {
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      // Bytes after the newline stay for the next call or for Wait: from "a\r\nb", "a" is returned
      // and "b" kept.
      pending_.erase(0, newline + 1);
      while (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (!ReadMore(&pending_)) {
      // At the end of the output the unfinished last line is handed out, then empty strings, which
      // look the same as blank lines.
      std::string rest;
      rest.swap(pending_);
      return rest;
    }
  }
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  // Binary mode keeps CR LF as it is, so tests can compare exact bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zn::test
