// harness.h - driving the real library from integration tests.
//
// The library reads its settings once, at load, so every scenario runs in a
// process of its own: the test writes the maker folder it wants, runs the
// probe (a client of the library, linked like any module) and checks what the
// probe printed and which files it left. Under Wine all tests share the
// prefix's app-data folder and run one at a time; on Linux each test gets a
// folder of its own that the probe sees as XDG_CONFIG_HOME.

#ifndef ZNUTILS_TESTS_HARNESS_H
#define ZNUTILS_TESTS_HARNESS_H

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zn::test {

// The exit code of a program that did not end within its bound.
inline constexpr int kTimedOut = -2;

struct ProbeResult {
  int exitCode = -1;
  std::string output;  // the probe's standard output, byte for byte
  // "key=value" lines of the output.
  std::map<std::string, std::string> values;
  std::string Value(const std::string& key) const;
};

using Environment = std::map<std::string, std::string>;

// One test's own app-data folder, made empty on entry and removed whole,
// read-only files and all, on exit.
class TestHome {
 public:
  TestHome();
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& appData() const { return appData_; }
  std::filesystem::path makerFolder() const { return appData_ / "Tessarin2"; }
  std::filesystem::path logFolder() const { return makerFolder() / "gpu_bug"; }

  // Creates the maker folder and writes debug.txt into it.
  void WriteSettings(const std::string& content) const;

  // Runs the probe with `args`; `environment` is added to the probe's
  // environment (an empty value removes the variable).
  ProbeResult RunProbe(const std::vector<std::string>& args,
                       const Environment& environment = {}) const;

  // The same for another test program built beside the tests; with
  // `errorsToo`, its standard error is in the output too.
  ProbeResult RunProgram(const std::string& name, const std::vector<std::string>& args,
                         const Environment& environment = {}, bool errorsToo = false) const;
  // The same, killed if it has not ended within `bound` milliseconds, and
  // then with kTimedOut as its exit code; with `withErrors`, its standard
  // error is in the output too.
  ProbeResult RunProgramWithin(int bound, const std::string& name,
                               const std::vector<std::string>& args,
                               const Environment& environment = {}, bool withErrors = false) const;

 private:
  std::filesystem::path appData_;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_HARNESS_H
