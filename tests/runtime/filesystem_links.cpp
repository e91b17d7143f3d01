// filesystem_links.cpp - std::filesystem through the start-up code's
// msvcp140 functions on symbolic links as Windows shows them
// (symbolic_link_system.h): Wine makes none, and shows a Unix one as its
// target.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "symbolic_link_system.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's own holding "file" (six bytes) and "folder", the
// targets; each case makes its link's own entry, "link".
class SymbolicLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    root_ = fs::path(temp) / ("zn_links_" + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << GetLastError();
    std::ofstream(root_ / "file", std::ios::binary) << "target";
    ASSERT_TRUE(CreateDirectoryW((root_ / "folder").c_str(), nullptr)) << GetLastError();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The link's own entry: a folder for a link made with
  // SYMBOLIC_LINK_FLAG_DIRECTORY, else an empty file.
  fs::path MakeLinkEntry(bool directoryLink) const {
    const fs::path link = root_ / "link";
    if (directoryLink)
      EXPECT_TRUE(CreateDirectoryW(link.c_str(), nullptr)) << GetLastError();
    else
      std::ofstream(link, std::ios::binary).flush();
    return link;
  }
  void RemoveLinkEntry() const {
    std::error_code ignored;
    fs::remove(root_ / "link", ignored);
  }

  fs::path root_;
};

struct LinkCase {
  const char* what;
  bool directoryLink;  // made with SYMBOLIC_LINK_FLAG_DIRECTORY
  const char* target;
};

// symlink_status and is_symlink see the link itself, by its reparse tag;
// status and file_size follow it to the target.
TEST_F(SymbolicLinks, SymlinkStatusSeesTheLinkAndStatusItsTarget) {
  const LinkCase cases[] = {
      {"a file's link", false, "file"},
      {"a folder's link", true, "folder"},
      {"a folder link to a file", true, "file"},
      {"a file link to a folder", false, "folder"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = root_ / c.target;
    const fs::path link = MakeLinkEntry(c.directoryLink);
    {
      const zn_test::ScopedSymbolicLink symbolicLink(link, target);
      EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::status(link).type(), fs::status(target).type());
      if (fs::is_regular_file(target)) EXPECT_EQ(fs::file_size(link), 6u);
    }
    RemoveLinkEntry();
  }
}

// create_directory over a link: no failure where a folder's link leads to a
// folder; an error where the link leads to a file, as for a file of that
// name, even where the link's own entry says folder.
TEST_F(SymbolicLinks, CreateDirectoryOverALinkLooksAtItsTarget) {
  struct Case {
    const char* what;
    bool directoryLink;
    const char* target;
    bool fails;
  };
  const Case cases[] = {
      {"a folder's link", true, "folder", false},
      {"a folder link to a file", true, "file", true},
      {"a file's link", false, "file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path link = MakeLinkEntry(c.directoryLink);
    {
      const zn_test::ScopedSymbolicLink symbolicLink(link, root_ / c.target);
      std::error_code error;
      EXPECT_FALSE(fs::create_directory(link, error));
      if (c.fails)
        EXPECT_EQ(error, std::errc::file_exists) << error.message();
      else
        EXPECT_FALSE(error) << error.message();
    }
    RemoveLinkEntry();
  }
}

// remove takes the link itself and leaves its target.
TEST_F(SymbolicLinks, RemoveTakesTheLinkNotItsTarget) {
  const LinkCase cases[] = {
      {"a file's link", false, "file"},
      {"a folder's link", true, "folder"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = root_ / c.target;
    const fs::path link = MakeLinkEntry(c.directoryLink);
    {
      const zn_test::ScopedSymbolicLink symbolicLink(link, target);
      std::error_code error;
      EXPECT_TRUE(fs::remove(link, error));
      EXPECT_FALSE(error) << error.message();
    }
    EXPECT_EQ(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveLinkEntry();
  }
}

}  // namespace
