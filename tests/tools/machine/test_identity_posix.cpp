// test_identity_posix.cpp - who sends a report from Linux, with the
// environment, the user database and the resolver each failing in turn
// (through the host layer's call table), and the library's file as the
// report describes it.

#include <gtest/gtest.h>

#include <errno.h>
#include <netdb.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {
namespace {

passwd g_entry{};
addrinfo g_found{};
int g_freed = 0;

// The environment variables of a test, put back as they were.
class ScopedVariables {
 public:
  explicit ScopedVariables(const std::map<std::string, const char*>& values) {
    for (const auto& [name, value] : values) {
      const char* now = getenv(name.c_str());
      saved_[name] = now != nullptr ? std::optional<std::string>(now) : std::nullopt;
      if (value != nullptr)
        setenv(name.c_str(), value, 1);
      else
        unsetenv(name.c_str());
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class IdentityPosix : public testing::Test {
 protected:
  void SetUp() override {
    g_entry = passwd{};
    g_entry.pw_name = const_cast<char*>("ingrid");
    g_entry.pw_dir = const_cast<char*>("/home/ingrid");
    g_found = addrinfo{};
    g_found.ai_canonname = const_cast<char*>("render-7.studio.example.com");
    g_freed = 0;
    Posix().getpwuid = [](uid_t) { return &g_entry; };
    Posix().gethostname = [](char* name, size_t size) {
      snprintf(name, size, "render-7");
      return 0;
    };
    Posix().getaddrinfo = [](const char* host, const char*, const addrinfo*, addrinfo** found) {
      EXPECT_STREQ(host, "render-7");
      *found = &g_found;
      return 0;
    };
    Posix().freeaddrinfo = [](addrinfo*) { ++g_freed; };
  }
  ScopedPosixCalls calls_;
};

TEST_F(IdentityPosix, TheEnvironmentFirstThenTheUserDatabase) {
  {
    const ScopedVariables variables({{"USER", "ana"}, {"LOGNAME", "x"}, {"HOME", "/srv/ana"}});
    const Identity who = SystemIdentity();
    EXPECT_EQ(who.userName, "ana");
    EXPECT_EQ(who.profileFolder, "/srv/ana");
    EXPECT_EQ(who.machineName, "render-7");
    EXPECT_EQ(who.machineNames, std::vector<std::string>{"render-7.studio.example.com"});
    EXPECT_EQ(g_freed, 1);
  }
  const ScopedVariables none({{"USER", nullptr}, {"LOGNAME", nullptr}, {"HOME", nullptr}});
  Identity who = SystemIdentity();
  EXPECT_EQ(who.userName, "ingrid");
  EXPECT_EQ(who.profileFolder, "/home/ingrid");
  // A user the database does not know, or knows without a name or home.
  g_entry.pw_name = nullptr;
  g_entry.pw_dir = nullptr;
  who = SystemIdentity();
  EXPECT_EQ(who.userName, "");
  EXPECT_EQ(who.profileFolder, "");
  Posix().getpwuid = [](uid_t) { return static_cast<passwd*>(nullptr); };
  who = SystemIdentity();
  EXPECT_EQ(who.userName, "");
  EXPECT_EQ(who.machineName, "render-7");
}

TEST_F(IdentityPosix, AMachineNameTheSystemCannotGiveIsLeftOut) {
  Posix().getaddrinfo = [](const char*, const char*, const addrinfo*, addrinfo**) {
    return EAI_NONAME;
  };
  Identity who = SystemIdentity();
  EXPECT_EQ(who.machineName, "render-7");
  EXPECT_TRUE(who.machineNames.empty());
  EXPECT_EQ(g_freed, 0);

  g_found.ai_canonname = nullptr;  // resolved, but without a canonical name
  Posix().getaddrinfo = [](const char*, const char*, const addrinfo*, addrinfo** found) {
    *found = &g_found;
    return 0;
  };
  who = SystemIdentity();
  EXPECT_TRUE(who.machineNames.empty());
  EXPECT_EQ(g_freed, 1);

  // No host name: nothing is resolved.
  Posix().gethostname = [](char*, size_t) { return errno = ENAMETOOLONG, -1; };
  Posix().getaddrinfo = [](const char*, const char*, const addrinfo*, addrinfo**) {
    ADD_FAILURE() << "resolved without a host name";
    return EAI_FAIL;
  };
  who = SystemIdentity();
  EXPECT_EQ(who.machineName, "");
  EXPECT_TRUE(who.machineNames.empty());
}

// The library's file: its size and last write, and the version in the name
// of the file its link ends at.
TEST(LibraryFilePosix, GivesTheFilesFactsAndTheVersionItsNameHolds) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zn-lib-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  std::ofstream(folder / "libznutils.so.1.0.0") << "ELF";
  std::filesystem::create_symlink("libznutils.so.1.0.0", folder / "libznutils.so.1");
  std::ofstream(folder / "libznutils.so.") << "ELF";

  LibraryFileFacts f = SystemLibraryFile((folder / "libznutils.so.1").string());
  EXPECT_TRUE(f.fileKnown) << f.fileWhy;
  EXPECT_EQ(f.size, 3u);
  EXPECT_GT(f.lastWrite, 0);
  EXPECT_EQ(f.fileVersion, "1.0.0");
  EXPECT_EQ(f.versionSource, "the file's name, libznutils.so.1.0.0");

  f = SystemLibraryFile((folder / "libznutils.so.").string());
  EXPECT_TRUE(f.fileKnown);
  EXPECT_EQ(f.fileVersion, "");
  EXPECT_EQ(f.versionWhy, "the file's name (libznutils.so.) holds no version");

  // A copy under a name of its own: the name holds no version.
  std::filesystem::create_symlink("libznutils-debug.so", folder / "libznutils.so.9");
  std::ofstream(folder / "libznutils-debug.so") << "ELF";
  f = SystemLibraryFile((folder / "libznutils.so.9").string());
  EXPECT_TRUE(f.fileKnown);
  EXPECT_EQ(f.fileVersion, "");
  EXPECT_EQ(f.versionWhy, "the file's name (libznutils-debug.so) holds no version");

  const std::string missing = (folder / "libznutils.so.2").string();
  f = SystemLibraryFile(missing);
  EXPECT_FALSE(f.fileKnown);
  EXPECT_EQ(f.fileWhy, "cannot be examined: No such file or directory");
  EXPECT_EQ(f.versionWhy, "the file's name (" + missing + ") holds no version");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zn::zninfo
