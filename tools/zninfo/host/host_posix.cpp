// host_posix.cpp - zninfo's operating-system needs on Linux.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "zninfo/host/calls_posix.h"
#include "zninfo/host/host.h"

namespace zn::zninfo {

namespace {

// dlinfo's link map as the table's untyped answer.
int DlInfo(void* library, int request, void* answer) { return dlinfo(library, request, answer); }

}  // namespace

// The table is built on the first call and the same object is returned from then on. The reference
// is mutable, so an entry that a caller replaces is used by each later call made through Posix();
// fflush, pread and close are called directly.
PosixCalls& Posix() {
  static PosixCalls calls = [] {
    PosixCalls c;
    c.tmpfile = ::tmpfile, c.dup = ::dup, c.dup2 = ::dup2, c.write = ::write;
    c.readlink = ::readlink;
    c.access = ::access, c.dlopen = ::dlopen, c.dlerror = ::dlerror, c.dlinfo = DlInfo;
    c.dlsym = ::dlsym, c.dlclose = ::dlclose, c.getpwuid = ::getpwuid;
    c.gethostname = ::gethostname, c.getaddrinfo = ::getaddrinfo;
    c.freeaddrinfo = ::freeaddrinfo, c.stat = ::stat, c.faccessat = ::faccessat;
    c.sysconf = ::sysconf, c.locks = "/proc/locks", c.meminfo = "/proc/meminfo";
    return c;
  }();
  return calls;
}

const char kNativeLineEnd[] = "\n";

struct Streams::Native {
  // Until SetAside succeeds this is the process's own descriptor, so Write works without a
  // capture; afterwards it is a duplicate that the destructor closes.
  int output = STDOUT_FILENO;
  int error = STDERR_FILENO;
  FILE* capture = nullptr;
  off_t taken = 0;      // bytes of the capture already handed out
  std::string problem;  // why there is no capture
  std::string outputProblem;
};

Streams::Streams() : native_(new Native) {}

// The flush comes before dup2, so that text still in stdio's buffer ends in the capture and not in
// the report. Without a capture, `output` is still standard output itself and must stay open.
Streams::~Streams() {
  if (native_->capture == nullptr) return;
  fflush(stdout);
  dup2(native_->output, STDOUT_FILENO);
  close(native_->output);
  fclose(native_->capture);
}

void Streams::SetAside() {
  // Text buffered before the redirection belongs to the original output and would otherwise land
  // in the capture.
  fflush(stdout);
  native_->capture = Posix().tmpfile();
  // `failed` names the first step that went wrong; once it is set, the later steps are skipped.
  const char* failed = native_->capture == nullptr ? "a temporary file" : nullptr;
  const int output = failed != nullptr ? -1 : Posix().dup(STDOUT_FILENO);
  if (failed == nullptr && output < 0) failed = "a copy of standard output";
  if (failed == nullptr && Posix().dup2(fileno(native_->capture), STDOUT_FILENO) < 0)
    failed = "standard output's redirection";
  if (failed != nullptr) {
    // Without a capture the notices stay where they were, and that is said;
    // zninfo still runs.
    native_->problem = std::string("what the library prints goes to standard output as it is: ") +
                       failed + " cannot be had (" + LastSystemError() + ")";
    // The problem text is put together before this cleanup, because fclose and close may change
    // errno.
    if (native_->capture != nullptr) fclose(native_->capture), native_->capture = nullptr;
    if (output >= 0) close(output);
    return;
  }
  native_->output = output;
}

// Linux has no console to take back: log lines echoed at load are in the
// capture already.
void Streams::AfterLoad(bool /*libraryOpenedConsole*/) {}

std::string Streams::CaptureProblem() const { return native_->problem; }

// Returns only what is new since the last call. With 5000 new bytes the loop reads 4096, then 904,
// then 0 and stops, with `taken` 5000 further on.
std::string Streams::TakeCaptured() {
  if (native_->capture == nullptr) return {};
  fflush(stdout);
  std::string bytes;
  char block[4096];
  for (;;) {
    // After dup2, standard output shares the capture's file position. pread takes its own offset,
    // where a seek would move the place of the next print.
    const ssize_t got = pread(fileno(native_->capture), block, sizeof(block), native_->taken);
    if (got <= 0) break;
    bytes.append(block, static_cast<size_t>(got));
    native_->taken += got;
  }
  return bytes;
}

void Streams::Write(const std::string& text, bool toError) {
  const int fd = toError ? native_->error : native_->output;
  // Without a capture, stdio and this function write to the same descriptor, so the buffered text
  // goes first to keep the order.
  if (!toError && native_->capture == nullptr) fflush(stdout);
  // A write may take only part: if 4 of 10 bytes go out, the next round offers the other 6.
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = Posix().write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // Only the first failure of standard output is kept. A write of 0 bytes sets no errno, hence
      // the fixed words.
      if (!toError && native_->outputProblem.empty())
        native_->outputProblem = wrote < 0 ? LastSystemError() : "it took no more bytes";
      return;
    }
    done += static_cast<size_t>(wrote);
  }
}

std::string Streams::OutputProblem() const { return native_->outputProblem; }

namespace {

constexpr char kLibraryName[] = "libznutils.so.1";

std::filesystem::path OwnFolder() {
  char self[PATH_MAX] = {};
  // readlink adds no terminator, so its length decides where the path ends. On failure the empty
  // path leaves LoadTheLibrary only the bare name.
  const ssize_t length = Posix().readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return {};
  return std::filesystem::path(std::string(self, static_cast<size_t>(length))).parent_path();
}

}  // namespace

// A Linux process keeps its terminal whatever the library does.
bool RunAsConsoleKeeper(int /*argc*/, char** /*argv*/) { return false; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // With argc 0 both ends are `argv`, which gives an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

IndexValue ReadIndexVariable(std::string* value) {
  const char* text = getenv("zn_index");
  if (text == nullptr || text[0] == '\0') return IndexValue::kUnset;
  *value = text;
  return IndexValue::kSet;
}

void* LoadTheLibrary(std::string* path, std::string* why) {
  // This replaces any value already set, so ReadIndexVariable returns zninfo's own index from here
  // on.
  setenv("zn_index", OwnInstanceIndex().c_str(), 1);
  // Beside zninfo (the build tree), in the install tree's lib/ beside its
  // bin/, then wherever the dynamic loader finds a module's library.
  std::vector<std::string> candidates;
  const std::filesystem::path own = OwnFolder();
  if (!own.empty()) {
    // For /opt/zn/bin/zninfo these are /opt/zn/bin/libznutils.so.1 and
    // /opt/zn/lib/libznutils.so.1.
    candidates.push_back((own / kLibraryName).string());
    candidates.push_back((own.parent_path() / "lib" / kLibraryName).string());
  }
  candidates.emplace_back(kLibraryName);
  std::string reasons;
  for (const std::string& candidate : candidates) {
    // A missing file is passed over without a reason in `why`. The bare name is not checked, since
    // access would look in the current folder and not along the loader's search path.
    if (candidate.find('/') != std::string::npos && Posix().access(candidate.c_str(), F_OK) != 0)
      continue;
    // RTLD_NOW makes an unresolved function fail here, where the next candidate can still be
    // tried, and not at a later call.
    void* library = Posix().dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      // Reading dlerror clears it, so it is called once and its text kept.
      const char* error = Posix().dlerror();
      reasons += (reasons.empty() ? "" : "; ") + std::string(error != nullptr ? error : candidate);
      continue;
    }
    // The loader's own record tells which file a bare name led to; the candidate's name is the
    // fallback.
    link_map* map = nullptr;
    if (Posix().dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
        map->l_name != nullptr && map->l_name[0] != '\0')
      *path = std::filesystem::path(map->l_name).lexically_normal().string();
    else
      *path = candidate;
    return library;
  }
  *why = reasons;  // the bare name is always tried, so each failure has its reason
  return nullptr;
}

void* FindExport(void* library, const char* name) { return Posix().dlsym(library, name); }

std::string LastSystemError() { return strerror(errno); }

}  // namespace zn::zninfo
