// test_host_win32.cpp - the Windows host layer with its system calls swapped
// (through the table in calls_win32.h): who holds a log file, each call
// failed in turn and the list of the file's processes that Wine does not
// give; the library's loading when it fails.

#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zninfo/host/calls_win32.h"
#include "zninfo/host/host.h"

namespace zn::zninfo {
namespace {

// The processes the fake query lists, and the program each one runs.
std::vector<ULONG_PTR> g_users;
DWORD g_opened = 0;
LONG g_status = 0;
int g_queries = 0;

LONG WINAPI ListUsers(HANDLE, void*, void* answer, ULONG size, int kind) {
  EXPECT_EQ(kind, 47);  // FileProcessIdsUsingFileInformation
  ++g_queries;
  if (g_status != 0) return g_status;
  const ULONG needed = static_cast<ULONG>((g_users.size() + 1) * sizeof(ULONG_PTR));
  if (size < needed) return static_cast<LONG>(0xC0000004);  // too small: asked again larger
  auto* list = static_cast<ULONG_PTR*>(answer);
  *reinterpret_cast<ULONG*>(list) = static_cast<ULONG>(g_users.size());
  for (size_t i = 0; i < g_users.size(); ++i) list[i + 1] = g_users[i];
  return 0;
}

HANDLE WINAPI OpenUser(DWORD, BOOL, DWORD id) {
  g_opened = id;
  if (id == 4343) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  return OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
}

BOOL WINAPI ProgramOfUser(HANDLE, DWORD, LPWSTR name, PDWORD size) {
  std::wstring program;
  if (g_opened == 4242) program = L"C:\\Program Files\\Tessarin\\tessarin.exe";
  if (g_opened == 4444) {  // another run of this very program, in capitals
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    program = self;
    CharUpperBuffW(program.data(), static_cast<DWORD>(program.size()));
  }
  if (program.empty() || program.size() >= *size) return FALSE;
  wcscpy(name, program.c_str());
  *size = static_cast<DWORD>(program.size());
  return TRUE;
}

class HostProbeWin32 : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) / ("zn-probe-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
    log_ = folder_ / "gpu-.txt";
    std::ofstream(log_) << "render  a line\r\n";
    g_users.clear();
    g_status = 0;
    g_queries = 0;
    Win32().queryInformationFile = ListUsers;
    Win32().openProcess = OpenUser;
    Win32().queryFullProcessImageName = ProgramOfUser;
  }
  void TearDown() override {
    SetFileAttributesW(log_.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LogFileAccess Probe(std::string* why) { return ProbeLogFile(log_.string(), why); }

  ScopedWin32Calls calls_;
  std::filesystem::path folder_, log_;
};

TEST_F(HostProbeWin32, NamesTheOtherProcessesThatHaveTheFileOpen) {
  std::string why;
  // This process and another run of zninfo only read log files.
  g_users = {GetCurrentProcessId(), 4444};
  EXPECT_EQ(Probe(&why), LogFileAccess::kFree) << why;
  EXPECT_EQ(g_queries, 1);

  // Enough of them that the first answer is too small.
  g_users = {GetCurrentProcessId(), 4242, 4444, 4343};
  while (g_users.size() < 100) g_users.push_back(4242);
  g_queries = 0;
  EXPECT_EQ(Probe(&why), LogFileAccess::kUnknown);
  EXPECT_GE(g_queries, 2);
  EXPECT_EQ(why.rfind("open in: tessarin.exe (4242), a process (4343), tessarin.exe (4242), ", 0),
            0u)
      << why;
  EXPECT_EQ(why.find("4444"), std::string::npos) << why;
}

TEST_F(HostProbeWin32, EachCallThatFailsSaysWhy) {
  std::string why;
  // The system cannot list them (Wine 8: not implemented), or has no query.
  g_status = static_cast<LONG>(0xC0000002);
  EXPECT_EQ(Probe(&why), LogFileAccess::kUnknown);
  EXPECT_EQ(why, "the system does not say which processes have the file open (status 0xC0000002)");
  Win32().queryInformationFile = nullptr;
  EXPECT_EQ(Probe(&why), LogFileAccess::kUnknown);
  EXPECT_NE(why.find("the system does not say which processes"), std::string::npos);

  Win32().createFile = [](LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                          HANDLE) -> HANDLE {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  };
  why.clear();
  EXPECT_EQ(Probe(&why), LogFileAccess::kCannotOpen);
  EXPECT_FALSE(why.empty());

  ASSERT_TRUE(SetFileAttributesW(log_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Probe(&why), LogFileAccess::kCannotOpen);
  EXPECT_NE(why.find(": the file is read-only"), std::string::npos) << why;
  EXPECT_EQ(ProbeLogFile(folder_.string(), &why), LogFileAccess::kCannotOpen);
  EXPECT_EQ(why, "it is a folder");
  why.clear();
  EXPECT_EQ(ProbeLogFile((folder_ / "none.txt").string(), &why), LogFileAccess::kCannotOpen);
  EXPECT_FALSE(why.empty());
}

TEST(HostLoadWin32, ALibraryThatDoesNotLoadSaysWhyAndAPathWithoutANameIsTheDll) {
  ScopedWin32Calls calls;
  wchar_t index[64] = {};
  const DWORD hadIndex = GetEnvironmentVariableW(L"zn_index", index, 64);
  Win32().loadLibrary = [](LPCWSTR) -> HMODULE {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  };
  std::string path = "untouched", why;
  EXPECT_EQ(LoadTheLibrary(&path, &why), nullptr);
  EXPECT_EQ(path, "untouched");
  EXPECT_EQ(why.rfind("znutils.dll: ", 0), 0u) << why;
  EXPECT_GT(why.size(), std::string("znutils.dll: ").size());

  Win32().loadLibrary = [](LPCWSTR) { return GetModuleHandleW(nullptr); };
  Win32().getModuleFileName = [](HMODULE, LPWSTR, DWORD) -> DWORD { return 0; };
  EXPECT_EQ(LoadTheLibrary(&path, &why), GetModuleHandleW(nullptr));
  EXPECT_EQ(path, "znutils.dll");
  SetEnvironmentVariableW(L"zn_index", hadIndex != 0 ? index : nullptr);
}

}  // namespace
}  // namespace zn::zninfo
