// test_host_posix.cpp - the Linux host layer with each system call it makes
// failed in turn (through the table in calls_posix.h): the capture of what
// the library prints, the library's loading and the kernel's list of locks.
// Each failure gives a clear and true answer, crashes nothing and leaves
// the process's streams as they were.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "zninfo/host/calls_posix.h"
#include "zninfo/host/host.h"
#include "zninfo/host/library.h"
#include "znutils.h"

namespace zn::zninfo {
namespace {

// Standard output's file, to show that a failed set-up leaves it alone.
std::pair<dev_t, ino_t> StandardOutput() {
  struct stat status {};
  fstat(STDOUT_FILENO, &status);
  return {status.st_dev, status.st_ino};
}

TEST(HostStreams, CapturesWhatIsPrintedAndSaysWhyWhenItCannot) {
  {
    Streams streams;
    streams.SetAside();
    printf("force gpu verison=2!\n");
    EXPECT_EQ(streams.TakeCaptured(), "force gpu verison=2!\n");
    EXPECT_EQ(streams.CaptureProblem(), "");
  }
  struct Case {
    const char* name;
    void (*fail)(PosixCalls*);
    const char* says;
  };
  const Case cases[] = {
      {"tmpfile", [](PosixCalls* c) { c->tmpfile = [] { return errno = ENOSPC, (FILE*)nullptr; }; },
       "a temporary file cannot be had (No space left on device)"},
      {"dup", [](PosixCalls* c) { c->dup = [](int) { return errno = EMFILE, -1; }; },
       "a copy of standard output cannot be had (Too many open files)"},
      {"dup2", [](PosixCalls* c) { c->dup2 = [](int, int) { return errno = EBADF, -1; }; },
       "standard output's redirection cannot be had (Bad file descriptor)"},
  };
  const auto before = StandardOutput();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedPosixCalls calls;
    c.fail(&Posix());
    Streams streams;
    streams.SetAside();
    EXPECT_NE(streams.CaptureProblem().find(c.says), std::string::npos) << streams.CaptureProblem();
    EXPECT_EQ(streams.TakeCaptured(), "");
    EXPECT_EQ(StandardOutput(), before);
  }
  EXPECT_EQ(StandardOutput(), before);
}

// What zninfo's own writes hand the system, and what the system answers:
// `answers` in turn (a count taken, or -errno), then the whole rest.
std::string g_written;
std::vector<ssize_t> g_answers;
size_t g_writes = 0;

ssize_t FakeWrite(int, const void* data, size_t size) {
  const ssize_t answer = g_writes < g_answers.size() ? g_answers[g_writes] : ssize_t(size);
  ++g_writes;
  if (answer < 0) return errno = static_cast<int>(-answer), -1;
  const size_t taken = std::min(size, static_cast<size_t>(answer));
  g_written.append(static_cast<const char*>(data), taken);
  return static_cast<ssize_t>(taken);
}

// An interrupted or a short write goes on with the rest; a write that fails
// or takes nothing (a full disk, a closed pipe) ends zninfo's output there
// rather than trying for ever.
TEST(HostStreams, WritesWhatIsLeftAfterAnInterruptionAndStopsWhereTheSystemRefuses) {
  struct Case {
    const char* name;
    std::vector<ssize_t> answers;
    const char* written;
    size_t writes;
  };
  const Case cases[] = {
      {"interrupted, then short", {-EINTR, 3, -EINTR, 4}, "Maker folder:\n", 5},
      {"disk full after 3", {3, -ENOSPC}, "Mak", 2},
      {"pipe closed", {-EPIPE}, "", 1},
      {"nothing taken", {6, 0}, "Maker ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedPosixCalls calls;
    Posix().write = FakeWrite;
    g_written.clear();
    g_answers = c.answers;
    g_writes = 0;
    Streams streams;
    streams.Write("Maker folder:\n", true);
    EXPECT_EQ(g_written, c.written);
    EXPECT_EQ(g_writes, c.writes);
  }
}

// A program started with no arguments at all, not even its own name (an
// empty argv), has no arguments to read.
TEST(HostArguments, AProgramStartedWithoutItsNameHasNoArguments) {
  char name[] = "zninfo", json[] = "--json";
  char* argv[] = {name, json, nullptr};
  EXPECT_EQ(CommandLineArguments(2, argv), std::vector<std::string>{"--json"});
  char* none[] = {nullptr};
  EXPECT_EQ(CommandLineArguments(0, none), std::vector<std::string>{});
}

// What the fake dlopen was asked for, and what it answers.
std::vector<std::string> g_opened;
void* g_library = nullptr;
const char* g_dlerror = nullptr;
link_map g_map{};

void* FakeOpen(const char* file, int) {
  g_opened.push_back(file);
  return g_library;
}
char* FakeError() { return const_cast<char*>(g_dlerror); }

class HostLoad : public testing::Test {
 protected:
  void SetUp() override {
    const char* index = getenv("zn_index");
    hadIndex_ = index != nullptr;
    if (hadIndex_) index_ = index;
    g_opened.clear();
    g_library = nullptr;
    g_dlerror = "cannot open shared object file: No such file or directory";
    Posix().dlopen = FakeOpen;
    Posix().dlerror = FakeError;
    Posix().access = [](const char*, int) { return 0; };
  }
  void TearDown() override {
    if (hadIndex_)
      setenv("zn_index", index_.c_str(), 1);
    else
      unsetenv("zn_index");
  }
  ScopedPosixCalls calls_;
  bool hadIndex_ = false;
  std::string index_;
};

TEST_F(HostLoad, ALibraryNotFoundNamesEachPlaceTried) {
  std::string path = "untouched", why;
  EXPECT_EQ(LoadTheLibrary(&path, &why), nullptr);
  EXPECT_EQ(path, "untouched");
  ASSERT_EQ(g_opened.size(), 3u);  // beside zninfo, the install tree's lib/, the loader's search
  EXPECT_EQ(g_opened.back(), "libznutils.so.1");
  EXPECT_NE(g_opened[0].find("/libznutils.so.1"), std::string::npos);
  EXPECT_NE(g_opened[1].find("/lib/libznutils.so.1"), std::string::npos);
  EXPECT_EQ(why,
            "cannot open shared object file: No such file or directory; cannot open shared object "
            "file: No such file or directory; cannot open shared object file: No such file or "
            "directory");
  // The index of zninfo's own log file is set before the library could load.
  EXPECT_EQ(getenv("zn_index"), OwnInstanceIndex());
}

TEST_F(HostLoad, APlaceThatDoesNotExistIsNotTriedAndNoReasonIsLost) {
  Posix().access = [](const char*, int) { return errno = ENOENT, -1; };
  g_dlerror = nullptr;  // the loader gives no words: the file tried is named
  std::string path, why;
  EXPECT_EQ(LoadTheLibrary(&path, &why), nullptr);
  EXPECT_EQ(g_opened, std::vector<std::string>{"libznutils.so.1"});
  EXPECT_EQ(why, "libznutils.so.1");
}

TEST_F(HostLoad, WithoutItsOwnPathOnlyTheLoadersSearchIsTried) {
  Posix().readlink = [](const char*, char*, size_t) -> ssize_t { return errno = EACCES, -1; };
  std::string path, why;
  EXPECT_EQ(LoadTheLibrary(&path, &why), nullptr);
  EXPECT_EQ(g_opened, std::vector<std::string>{"libznutils.so.1"});
}

TEST_F(HostLoad, TheLoadedFileIsTheLoadersOrElseTheOneAskedFor) {
  static int handle;
  g_library = &handle;
  // The loader's link map names the file.
  Posix().dlinfo = [](void*, int, void* answer) {
    g_map.l_name = const_cast<char*>("/opt/zn/lib/../lib/libznutils.so.1");
    *static_cast<link_map**>(answer) = &g_map;
    return 0;
  };
  std::string path, why;
  EXPECT_EQ(LoadTheLibrary(&path, &why), &handle);
  EXPECT_EQ(path, "/opt/zn/lib/libznutils.so.1");
  EXPECT_EQ(g_opened.size(), 1u);
  // It cannot say, has no map, or a map without a name: the file asked for.
  for (const auto dlinfo : {+[](void*, int, void*) { return -1; },
                            +[](void*, int, void* answer) {
                              *static_cast<link_map**>(answer) = nullptr;
                              return 0;
                            },
                            +[](void*, int, void* answer) {
                              g_map.l_name = nullptr;
                              *static_cast<link_map**>(answer) = &g_map;
                              return 0;
                            },
                            +[](void*, int, void* answer) {
                              g_map.l_name = const_cast<char*>("");
                              *static_cast<link_map**>(answer) = &g_map;
                              return 0;
                            }}) {
    Posix().dlinfo = dlinfo;
    g_opened.clear();
    path.clear();
    EXPECT_EQ(LoadTheLibrary(&path, &why), &handle);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(path, g_opened[0]);
  }
}

// "zn_index=" set but empty is as unset, as the library takes it, and leaves
// the value asked for alone.
TEST_F(HostLoad, AnEmptyIndexIsUnset) {
  std::string value = "untouched";
  setenv("zn_index", "", 1);
  EXPECT_EQ(ReadIndexVariable(&value), IndexValue::kUnset);
  unsetenv("zn_index");
  EXPECT_EQ(ReadIndexVariable(&value), IndexValue::kUnset);
  EXPECT_EQ(value, "untouched");
  setenv("zn_index", "7", 1);
  EXPECT_EQ(ReadIndexVariable(&value), IndexValue::kSet);
  EXPECT_EQ(value, "7");
}

// The exports the fake library lacks; it has every other name asked for.
std::set<std::string> g_lacking;
ZnConfig g_config{};

void* FakeSymbol(void*, const char* name) {
  if (g_lacking.count(name) != 0) return nullptr;
  if (strcmp(name, "_Z11znGetConfigv") == 0 ||
      strcmp(name, "?znGetConfig@@YAPEBUZnConfig@@XZ") == 0)
    return reinterpret_cast<void*>(+[]() -> const ZnConfig* { return &g_config; });
  return reinterpret_cast<void*>(&FakeSymbol);  // never called
}

// A library without some of the exports is named with what it lacks, under
// the ABI whose names it has, and is not used.
TEST_F(HostLoad, ALibraryThatLacksExportsNamesThemAndIsNotUsed) {
  static int handle;
  g_library = &handle;
  Posix().dlinfo = [](void*, int, void*) { return -1; };
  Posix().dlsym = FakeSymbol;
  struct Case {
    std::set<std::string> lacking;
    const char* says;
  };
  const Case cases[] = {
      {{"_Z8LogWritebPKcS0_z", "_Z14znGetRawVendorv"},
       " lacks the export(s) _Z8LogWritebPKcS0_z, _Z14znGetRawVendorv"},
      // The Microsoft ABI's names, where the GNU ABI's znGetConfig is not there.
      {{"_Z11znGetConfigv", "?znGetRawVendor@@YAPEBDXZ"},
       " lacks the export(s) ?znGetRawVendor@@YAPEBDXZ"},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says == nullptr ? "all there" : c.says);
    g_lacking = c.lacking;
    g_opened.clear();
    Streams streams;
    std::string why;
    const std::unique_ptr<Library> library = Library::Load(&streams, &why);
    ASSERT_EQ(g_opened.size(), 1u);
    if (c.says == nullptr) {
      EXPECT_NE(library, nullptr) << why;
      continue;
    }
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(why, g_opened[0] + c.says);
  }
  g_lacking.clear();
}

// The GNU ABI's names of the exports zninfo calls, in the order it asks for them.
const char* const kExports[] = {"_Z11znGetConfigv",
                                "_Z11znSetConfigPK8ZnConfig",
                                "_Z8LogWritebPKcS0_z",
                                "_Z15znGetWinVersionv",
                                "_Z17znPerfCounterToMsm",
                                "_Z24znSetRawGraphicsCardInfoPKcS0_S0_",
                                "_Z14znGetRawVendorv",
                                "_Z16znGetRawRendererv",
                                "_Z15znGetRawVersionv",
                                "_Z21znGetGraphicsCardTypev",
                                "_Z21znGetDesktopGLVersionPiS_"};

// Whichever one export is missing is the one named; a file that has none of
// them (another library under the name) is named with all of them.
TEST_F(HostLoad, EachMissingExportIsNamedAndAFileWithNoneNamesThemAll) {
  static int handle;
  g_library = &handle;
  Posix().dlinfo = [](void*, int, void*) { return -1; };
  Posix().dlsym = FakeSymbol;
  std::string all;
  for (const char* name : kExports) {
    SCOPED_TRACE(name);
    // Without either ABI's znGetConfig, so that the GNU ABI's names are asked.
    g_lacking = {name, "?znGetConfig@@YAPEBUZnConfig@@XZ"};
    g_opened.clear();
    Streams streams;
    std::string why;
    EXPECT_EQ(Library::Load(&streams, &why), nullptr);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(why, g_opened[0] + " lacks the export(s) " + name);
    all += (all.empty() ? "" : ", ") + std::string(name);
  }
  Posix().dlsym = [](void*, const char*) -> void* { return nullptr; };
  Streams streams;
  std::string why;
  EXPECT_EQ(Library::Load(&streams, &why), nullptr);
  EXPECT_EQ(why, g_opened[0] + " lacks the export(s) " + all);
  g_lacking.clear();
}

// A library that cannot be found gives the loader's reasons, and no library.
TEST_F(HostLoad, ALibraryNotFoundIsNotLoadedAndSaysWhy) {
  Streams streams;
  std::string why;
  EXPECT_EQ(Library::Load(&streams, &why), nullptr);
  EXPECT_EQ(g_opened.size(), 3u);
  EXPECT_EQ(why.rfind("cannot open shared object file: No such file or directory; ", 0), 0u) << why;
}

// What the library prints comes back line by line, with or without a CR, an
// empty line too, and a last line without its end; each line once. On
// Linux gpu.console (log lines echoed to standard output) changes nothing:
// the echo is in the capture too.
TEST_F(HostLoad, TheNoticesComeBackLineByLineOnce) {
  static int handle;
  g_library = &handle;
  Posix().dlinfo = [](void*, int, void*) { return -1; };
  Posix().dlsym = FakeSymbol;
  for (const uint8_t console : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(console);
    g_config = ZnConfig{};
    g_config.console = console;
    Streams streams;
    std::string why;
    const std::unique_ptr<Library> library = Library::Load(&streams, &why);
    ASSERT_NE(library, nullptr) << why;
    printf("force gpu verison=2!\r\n\ndisable_fence_sync!\nrender  a line");
    EXPECT_EQ(library->TakeNotices(),
              (std::vector<std::string>{"force gpu verison=2!", "", "disable_fence_sync!",
                                        "render  a line"}));
    EXPECT_EQ(library->TakeNotices(), std::vector<std::string>{});
    EXPECT_EQ(library->NoticeProblem(), "");
  }
  g_config = ZnConfig{};
}

// A folder of its own for the probe's files, removed afterwards.
class HostProbe : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zn-probe-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    log_ = (folder_ / "gpu-.txt").string();
    std::ofstream(log_) << "render  a line\n";
    locks_ = (folder_ / "locks").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The kernel's list of locks as `lines`, the log's own lock among them
  // where `held`.
  void WriteLocks(const std::string& lines) {
    std::ofstream(locks_) << lines;
    Posix().locks = locks_.c_str();
  }
  std::string LockOfTheLog(long pid) const { return LockOf(pid, Major(), Minor(), Inode()); }
  std::string LockOf(long pid, unsigned onMajor, unsigned onMinor, unsigned long long inode) const {
    char device[64];
    snprintf(device, sizeof(device), "%02x:%02x:%llu", onMajor, onMinor, inode);
    return "1: FLOCK  ADVISORY  WRITE " + std::to_string(pid) + " " + device + " 0 EOF\n";
  }
  struct stat Status() const {
    struct stat status {};
    stat(log_.c_str(), &status);
    return status;
  }
  unsigned Major() const { return major(Status().st_dev); }
  unsigned Minor() const { return minor(Status().st_dev); }
  unsigned long long Inode() const { return Status().st_ino; }

  ScopedPosixCalls calls_;
  std::filesystem::path folder_;
  std::string log_, locks_;
};

TEST_F(HostProbe, EachFailureSaysWhyAndAHeldFileIsFound) {
  std::string why;
  WriteLocks("");
  EXPECT_EQ(ProbeLogFile(log_, &why), LogFileAccess::kFree) << why;

  WriteLocks("1: POSIX  ADVISORY  WRITE 77 00:00:1 0 EOF\n2: -> FLOCK  ADVISORY  WRITE 78 " +
             LockOfTheLog(78).substr(LockOfTheLog(78).find("78 ") + 3) + "3: FLOCK broken\n" +
             "4: FLOCK  ADVISORY  WRITE 79 not-a-device 0 EOF\n" + LockOfTheLog(getpid()));
  EXPECT_EQ(ProbeLogFile(log_, &why), LogFileAccess::kFree) << "waiting, foreign or own locks";
  // A lock of another file on the log's disk, or of the same inode number on
  // another disk of the same driver or of another driver, is not the log's.
  WriteLocks("\n" + LockOf(80, Major(), Minor(), Inode() + 1) +
             LockOf(81, Major(), Minor() + 1, Inode()) + LockOf(82, Major() + 1, Minor(), Inode()));
  EXPECT_EQ(ProbeLogFile(log_, &why), LogFileAccess::kFree) << "other files' locks";
  WriteLocks("1: POSIX  ADVISORY  WRITE 77 00:00:1 0 EOF\n" + LockOfTheLog(4242));
  EXPECT_EQ(ProbeLogFile(log_, &why), LogFileAccess::kHeld);

  const std::string noLocks = (folder_ / "no-locks").string();
  Posix().locks = noLocks.c_str();
  why.clear();
  EXPECT_EQ(ProbeLogFile(log_, &why), LogFileAccess::kUnknown);
  EXPECT_NE(why.find("the kernel's list of locks (" + noLocks +
                     ") cannot be read: No such file or directory"),
            std::string::npos)
      << why;

  WriteLocks("");
  Posix().faccessat = [](int, const char*, int, int) { return errno = EACCES, -1; };
  why.clear();
  EXPECT_EQ(ProbeLogFile(log_, &why), LogFileAccess::kCannotOpen);
  EXPECT_EQ(why, "Permission denied");

  Posix().stat = [](const char*, struct stat*) { return errno = EIO, -1; };
  why.clear();
  EXPECT_EQ(ProbeLogFile(log_, &why), LogFileAccess::kCannotOpen);
  EXPECT_EQ(why, "Input/output error");
}

TEST_F(HostProbe, AFileThatIsNotPlainIsRefused) {
  std::string why;
  EXPECT_EQ(ProbeLogFile(folder_.string(), &why), LogFileAccess::kCannotOpen);
  EXPECT_EQ(why, "it is not a plain file");
  EXPECT_EQ(ProbeLogFile((folder_ / "none.txt").string(), &why), LogFileAccess::kCannotOpen);
  EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
}  // namespace zn::zninfo
