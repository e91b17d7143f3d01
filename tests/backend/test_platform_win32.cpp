// test_platform_win32.cpp - the Win32 backend over the system (Wine), and its
// own failure branches through its table of system functions: only a disk
// file opens, a write that the file takes only part of or refuses, and a
// system without the kernel's version query.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backend/scoped_calls.h"
#include "platform/platform.h"
#include "platform/win32/system_calls_win32.h"

namespace zn::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedCalls;

// The system's own answer: the Microsoft STL's temp_directory_path needs a
// runtime export that Wine's msvcp140 lacks.
fs::path TempFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, folder);
  return fs::path(folder);
}

class Win32Backend : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempFolder() / ("zn-backend-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string PathOf(const char* name) const { return (folder_ / name).u8string(); }

  // Whether nobody holds the file open: an open that shares nothing works.
  static bool NobodyHolds(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  fs::path folder_;
};

// A device and a pipe open by name as a file does; neither is kept, and a
// folder does not open at all.
TEST_F(Win32Backend, OnlyAFileOnADiskOpens) {
  const HANDLE pipe = CreateNamedPipeA("\\\\.\\pipe\\zn-backend-test", PIPE_ACCESS_DUPLEX,
                                       PIPE_TYPE_BYTE, 4, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  fs::create_directories(PathOf("folder.txt"));
  for (const std::string path :
       {std::string("NUL"), std::string("\\\\.\\pipe\\zn-backend-test"), PathOf("folder.txt")}) {
    SCOPED_TRACE(path);
    const FileHandle reading = OpenForReading(path.c_str());
    const FileHandle writing = OpenForWriting(path.c_str(), OpenMode::kOpenAlways);
    EXPECT_EQ(reading, kInvalidFile);
    EXPECT_EQ(writing, kInvalidFile);
    if (reading != kInvalidFile) CloseFile(reading);
    if (writing != kInvalidFile) CloseFile(writing);
  }
  CloseHandle(pipe);
}

// A file that the type check refuses is let go at once.
TEST_F(Win32Backend, AFileOfAnotherTypeIsClosedAgain) {
  const std::string path = PathOf("file.txt");
  const FileHandle made = OpenForWriting(path.c_str(), OpenMode::kCreateAlways);
  ASSERT_NE(made, kInvalidFile);
  CloseFile(made);
  ScopedCalls<SystemCalls> calls(g_systemCalls);
  calls->getFileType = [](HANDLE) -> DWORD { return FILE_TYPE_PIPE; };
  EXPECT_EQ(OpenForReading(path.c_str()), kInvalidFile);
  EXPECT_EQ(OpenForWriting(path.c_str(), OpenMode::kOpenAlways), kInvalidFile);
  EXPECT_TRUE(NobodyHolds(path));
}

// A scripted WriteFile: each call takes at most `g_takes` bytes, and after
// `g_room` bytes it fails with ERROR_DISK_FULL, or takes nothing.
DWORD g_takes = 0;
DWORD g_room = 0;
bool g_failsWhenFull = true;
BOOL WINAPI ScriptedWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
  *written = 0;
  if (g_room == 0) {
    if (!g_failsWhenFull) return TRUE;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (size > g_takes) size = g_takes;
  if (size > g_room) size = g_room;
  g_room -= size;
  return WriteFile(file, data, size, written, overlapped);
}

struct WriteCase {
  const char* name;
  DWORD takes;
  DWORD room;
  bool failsWhenFull;
  uint32_t taken;  // of 100 bytes
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class Win32Write : public Win32Backend, public testing::WithParamInterface<WriteCase> {};

TEST_P(Win32Write, FinishesAPartialWriteAndStopsAtARefusal) {
  const WriteCase& c = GetParam();
  const std::string path = PathOf("log.txt");
  const FileHandle file = OpenForWriting(path.c_str(), OpenMode::kCreateAlways);
  ASSERT_NE(file, kInvalidFile);
  {
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    calls->writeFile = ScriptedWrite;
    g_takes = c.takes;
    g_room = c.room;
    g_failsWhenFull = c.failsWhenFull;
    const std::string line(100, 'x');
    EXPECT_EQ(WriteBytes(file, line.data(), 100), c.taken);
  }
  uint64_t size = 0;
  EXPECT_TRUE(FileSizeOf(file, &size));
  EXPECT_EQ(size, c.taken);
  CloseFile(file);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32Write,
                         testing::Values(WriteCase{"Whole", 100, 1000, true, 100},
                                         WriteCase{"SevenBytesAtATime", 7, 1000, true, 100},
                                         WriteCase{"DiskFullAfterTen", 3, 10, true, 10},
                                         WriteCase{"TakesNothingAfterTen", 100, 10, false, 10},
                                         WriteCase{"DiskFullAtOnce", 100, 0, true, 0}),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return info.param.name;
                         });

// ntdll.dll not loaded, RtlGetVersion missing, or refusing: the query says
// which, and gives no version.
LONG WINAPI RefusingRtlGetVersion(OSVERSIONINFOW*) { return static_cast<LONG>(0xC0000001); }

TEST_F(Win32Backend, TheKernelVersionQuerySaysWhyItHasNoAnswer) {
  uint32_t major = 77, minor = 77;
  {
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    calls->getModuleHandle = [](LPCWSTR) -> HMODULE { return nullptr; };
    // Not asked of a module that is not there.
    calls->getProcAddress = [](HMODULE, LPCSTR) -> FARPROC {
      return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(RefusingRtlGetVersion));
    };
    EXPECT_EQ(QueryKernelVersion(&major, &minor), KernelVersionResult::kUnavailable);
  }
  {
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    calls->getProcAddress = [](HMODULE, LPCSTR) -> FARPROC { return nullptr; };
    EXPECT_EQ(QueryKernelVersion(&major, &minor), KernelVersionResult::kUnavailable);
  }
  {
    ScopedCalls<SystemCalls> calls(g_systemCalls);
    calls->getProcAddress = [](HMODULE, LPCSTR) -> FARPROC {
      return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(RefusingRtlGetVersion));
    };
    EXPECT_EQ(QueryKernelVersion(&major, &minor), KernelVersionResult::kFailed);
  }
  EXPECT_EQ(major, 77u);
  EXPECT_EQ(minor, 77u);
  EXPECT_EQ(QueryKernelVersion(&major, &minor), KernelVersionResult::kOk);
  EXPECT_GE(major, 5u);
}

}  // namespace
}  // namespace zn::platform
