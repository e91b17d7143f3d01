// host.h - what zninfo needs from the operating system beyond the library's own platform layer.
//
// Each platform has its files (host_*.cpp: the streams, the arguments, the
// library's loading; log_probe_*.cpp: who holds a log file;
// build_identity_*.cpp), _win32 and _posix; the build picks the one half.
// Texts in and out are UTF-8 on both.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_HOST_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_HOST_H

#include <memory>
#include <string>
#include <vector>

namespace zn::zninfo {

// zninfo's own standard output and error, set aside before the library is
// loaded, and the capture of what the library prints from then on.
//
// The library prints notices while it loads and may echo log lines later;
// with "gpu.console" it takes standard output to a console of its own on
// Windows. Neither may reach zninfo's report, so from SetAside on the
// process's standard output goes to a capture file, and zninfo writes only
// through Write, to where its standard output and error went: a file, a pipe
// or the console it was started from.
class Streams {
 public:
  Streams();
  ~Streams();
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;

  // Keeps the original standard output and error and starts the capture.
  void SetAside();
  // Called right after the library has loaded: takes back what the library
  // printed into a console of its own, if it opened one, and closes that
  // console so that later prints are captured too.
  void AfterLoad(bool libraryOpenedConsole);
  // Why some of what the library printed cannot be had; empty when all of it
  // is captured.
  std::string CaptureProblem() const;
  // What the library printed since the last call, as bytes.
  std::string TakeCaptured();
  // Writes UTF-8 text to the original standard output (or error). Before
  // SetAside, to the streams as they are.
  void Write(const std::string& text, bool toError = false);
  // Why the standard output could not take all that was written to it (a
  // full disk, a closed pipe), in the system's words; empty while it took
  // everything. zninfo then says so and fails, as a command whose output is
  // lost must not end as if it had been given.
  std::string OutputProblem() const;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// True when this process was started only to keep zninfo's console alive
// while the library takes it away (Windows); it has done that when this
// returns, and must exit.
bool RunAsConsoleKeeper(int argc, char** argv);

// The arguments after the program's name, as UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Loads the library the way a module of the layer finds it: beside zninfo
// first. Null with the reason in `why` when it cannot be loaded; `path` is
// the file that was loaded. Before it loads, zninfo's own process is given an
// instance index of its own (OwnInstanceIndex), so that whatever the library
// logs in zninfo goes to zninfo's own log file and never to the
// application's.
void* LoadTheLibrary(std::string* path, std::string* why);
void* FindExport(void* library, const char* name);

// The system's own words for the error of the last failed call (errno or
// GetLastError), as UTF-8.
std::string LastSystemError();

// "zn_index" as it is now in this process's environment.
enum class IndexValue {
  kUnset,     // unset or empty: the library uses "gpu-.txt"
  kSet,       // `value` holds it, UTF-8
  kNotUtf16,  // set, but not valid UTF-16 (a lone surrogate): the library treats it as unset
};
IndexValue ReadIndexVariable(std::string* value);

// "zn_index" as zninfo was started with it: the instance whose log files
// zninfo shows, read once, before LoadTheLibrary sets zninfo's own.
IndexValue CallersInstanceIndex(std::string* value);

// The index under which the library logs inside zninfo: "zninfo" (its lines
// go to gpu-zninfo.txt), or "zninfo-own" when the caller's index is "zninfo".
std::string OwnInstanceIndex();

// Whether another process holds the log file at `path` (which exists), so
// that a process that starts now with its index would log nothing. Asked
// without opening the file in any way that could conflict with the library's
// own open: on Linux from the kernel's list of locks (/proc/locks), on
// Windows from the list of processes that have the file open. That list
// does not say whether a handle conflicts with the library's open (a reader
// that shares writing does not), so on Windows a file that is open somewhere
// is kUnknown, with the processes named in `why` ("open in: NAME (PID)"),
// never kHeld.
enum class LogFileAccess {
  kFree,        // no other process holds it
  kHeld,        // another process holds it: a process started now logs nothing
  kCannotOpen,  // the library could not open it for another reason (in `why`)
  kUnknown,     // the system cannot say (why in `why`)
};
LogFileAccess ProbeLogFile(const std::string& path, std::string* why);

// The line end of the text files that people write on this system: "\r\n"
// on Windows, "\n" on Linux.
extern const char kNativeLineEnd[];

// The identity a debugger looks the symbols up by: the PDB's GUID and age as
// a symbol store names its folder (the mingw build's CodeView record alike),
// or the ELF build ID. Read from the running image, so it is this binary's.
// "none" when the binary carries none.
std::string BuildIdentity();
// The same of the loaded library whose file is `path`, read from its image
// in this process: what fetches the symbols of a customer's crash in it.
// "none" when it carries none, or when no loaded library has that file.
std::string LibraryBuildIdentity(const std::string& path);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_HOST_H
