// child_process.h - the platform half of the integration-test harness.

#ifndef ZNUTILS_TESTS_CHILD_PROCESS_H
#define ZNUTILS_TESTS_CHILD_PROCESS_H

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace zn::test {

// A new, empty app-data folder for one test, which the probe will see
// (on Windows the user's shell folder is pointed at it: the prefix is
// shared, and the tests that use it are run one at a time).
std::filesystem::path MakeAppDataFolder();

// Points the system back at the user's own app-data folder (Windows).
void ReleaseAppDataFolder(const std::filesystem::path& appData);

// Makes `path` (not a link) removable: its read-only attribute cleared
// (Windows), its owner given read, write and search (Linux).
void MakeWritable(const std::filesystem::path& path);

// Points the probe at `appData` (XDG_CONFIG_HOME on Linux; nothing to do on
// Windows, where the prefix decides).
void AddAppDataToEnvironment(const std::filesystem::path& appData, Environment* environment);

// A test program built beside the test executable ("zn_probe" is the probe).
std::filesystem::path TestProgramPath(const std::string& name);
inline std::filesystem::path ProbePath() { return TestProgramPath("zn_probe"); }

// Runs `program` with `args` and the extra `environment`, collects its
// standard output into `output` and returns its exit code. With a `bound`
// (milliseconds, else -1), a program that has not ended by then is killed
// and the answer is kTimedOut. With `withErrors`, its standard error goes
// into `output` too.
int RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const Environment& environment, std::string* output, int bound = -1,
               bool withErrors = false);

// Starts `program` without waiting; Wait() returns its exit code and output.
class RunningProcess {
 public:
  RunningProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const Environment& environment, bool withErrors = false);
  ~RunningProcess();
  // Reads one line of the program's output (without the line end).
  std::string ReadLine();
  // Writes a line to the program's standard input.
  void WriteLine(const std::string& line);
  int Wait(std::string* rest, int bound = -1);

 private:
  // Appends what the program wrote next; false at the end of its output.
  bool ReadMore(std::string* output);

  struct Native;
  Native* native_;
  std::string pending_;  // output read but not yet handed out
};

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_CHILD_PROCESS_H
