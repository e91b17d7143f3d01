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
  // It cannot say, or says nothing: the file asked for.
  for (const auto dlinfo : {+[](void*, int, void*) { return -1; },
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
  std::string LockOfTheLog(long pid) const {
    struct stat status {};
    stat(log_.c_str(), &status);
    char device[64];
    snprintf(device, sizeof(device), "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
             static_cast<unsigned long long>(status.st_ino));
    return "1: FLOCK  ADVISORY  WRITE " + std::to_string(pid) + " " + device + " 0 EOF\n";
  }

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
