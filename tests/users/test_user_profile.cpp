// test_user_profile.cpp - the DLL for a Windows user whose name the ANSI code
// page may not spell, run under Wine in a prefix made for that user.
//
// The runner (users/CMakeLists.txt) makes one prefix per user name and runs
// this program in it with USER set to the name and LANG choosing the code
// page; ZN_TEST_USER and ZN_TEST_CODE_PAGE say what to expect. Everything
// here is wide: the harness of the other integration tests uses the ANSI
// functions, which are exactly what fails for these users.

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring Variable(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length == 0 || length >= 1024 ? std::wstring() : std::wstring(value, length);
}

std::string ToUtf8(const std::wstring& wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(size) - 1);
  return utf8;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

fs::path ProgramBeside(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / name;
}

// Runs a program of the build tree with this process's (wide) environment,
// `index` as "zn_index" (none when empty), and answers its standard output.
std::string RunProbe(const std::wstring& arguments, const std::wstring& index = L"") {
  SetEnvironmentVariableW(L"zn_index", index.empty() ? nullptr : index.c_str());
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return "<no pipe>";
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring commandLine = L"\"" + ProgramBeside(L"zn_probe.exe").wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(write);
  SetEnvironmentVariableW(L"zn_index", nullptr);
  std::string output;
  if (started) {
    char chunk[4096];
    DWORD count = 0;
    while (ReadFile(read, chunk, sizeof(chunk), &count, nullptr) && count != 0)
      output.append(chunk, count);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(read);
  return started ? output : "<not started>";
}

// The user's own maker folder, emptied before and after each test.
class UserProfile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(user_.empty()) << "ZN_TEST_USER is not set";
    wchar_t folder[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
    appData_ = folder;
    fs::remove_all(MakerFolder());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(MakerFolder(), ignored);
  }

  fs::path MakerFolder() const { return appData_ / L"Tessarin2"; }
  void WriteSettings(const std::string& content) const {
    fs::create_directories(MakerFolder());
    std::ofstream(MakerFolder() / L"debug.txt", std::ios::binary) << content;
  }

  const std::wstring user_ = Variable(L"ZN_TEST_USER");
  fs::path appData_;
};

// The prefix is what the runner says: the profile carries the user's name,
// and LANG chose the code page.
TEST_F(UserProfile, IsTheUsersOwnUnderTheExpectedCodePage) {
  EXPECT_EQ(ToUtf8(appData_.wstring()), ToUtf8(L"C:\\users\\" + user_ + L"\\AppData\\Roaming"));
  EXPECT_EQ(std::to_wstring(GetACP()), Variable(L"ZN_TEST_CODE_PAGE"));
}

TEST_F(UserProfile, SettingsAreReadFromTheUsersMakerFolder) {
  WriteSettings("gpu.version = 2\ngpu.info\n");
  const std::string output = RunProbe(L"config");
  EXPECT_NE(output.find("force gpu verison=2!"), std::string::npos) << output;
  EXPECT_NE(output.find("gpuVersion=2\n"), std::string::npos) << output;
  EXPECT_NE(output.find("traceLevel=1\n"), std::string::npos) << output;
}

TEST_F(UserProfile, LogIsWrittenInTheUsersMakerFolder) {
  WriteSettings("gpu.info\n");
  EXPECT_EQ(RunProbe(L"log-write - 0 0 unknown lpszVersion"), "done=1\n");
  EXPECT_EQ(ReadBytes(MakerFolder() / L"gpu_bug" / L"gpu-.txt"), "unknown  lpszVersion\r\n");
}

// An index in the user's own script names the file with those characters.
TEST_F(UserProfile, IndexInTheUsersScriptNamesTheLogFile) {
  WriteSettings("gpu.info\n");
  const std::wstring index = user_ + L"-2";
  EXPECT_EQ(RunProbe(L"log-write - 0 0 GL abc", index), "done=1\n");
  std::string names;
  for (const fs::directory_entry& entry : fs::directory_iterator(MakerFolder() / L"gpu_bug"))
    names += ToUtf8(entry.path().filename().wstring()) + ";";
  EXPECT_EQ(names, ToUtf8(L"gpu-" + index + L".txt;"));
  EXPECT_EQ(ReadBytes(MakerFolder() / L"gpu_bug" / (L"gpu-" + index + L".txt")), "GL  abc\r\n");
}

// The whole path's limit (259) is counted in UTF-16 units, which is what
// the system takes: the user's name counts one unit a character however many
// bytes of UTF-8 it has.
TEST_F(UserProfile, LongIndexIsCountedInUtf16UnitsOfThePath) {
  WriteSettings("gpu.info\n");
  const fs::path logFolder = MakerFolder() / L"gpu_bug";
  const size_t longest = 259 - logFolder.wstring().size() - 9;
  for (const size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(length);
    fs::remove_all(logFolder);
    const std::wstring index(length, L'i');
    EXPECT_EQ(RunProbe(L"log-write - 0 0 GL abc", index), "done=1\n");
    const fs::path named = logFolder / (L"gpu-" + index + L".txt");
    const fs::path unset = logFolder / L"gpu-.txt";
    EXPECT_EQ(ReadBytes(length == longest ? named : unset), "GL  abc\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(logFolder), fs::directory_iterator()), 1);
  }
}

}  // namespace
