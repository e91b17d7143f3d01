// std::filesystem through the C++ runtime functions that the start-up code
// supplies where the system's msvcp140.dll lacks them: each operation
// against what the standard and the runtime's documentation promise.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own under the temp directory. Tests of one process reuse
// the same folder name, so a folder must be gone before the next SetUp, which fails on a leftover
// because CreateDirectoryW refuses an existing name.
class Filesystem : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps test processes that run at the same time out of each other's folders.
    root_ = fs::path(temp) / ("zn_fs_" + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << GetLastError();
  }
  void TearDown() override {
    // A read-only file or directory could resist the removal below, so the names the tests use are
    // made normal first. Names that don't exist make the call fail, which is ignored.
    for (const fs::path& path :
         {root_ / "file", root_ / "other", root_ / "directory", root_ / "directory" / "inside"})
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // With an error code remove_all reports a failure here instead of throwing; a folder left
    // behind shows up in the next SetUp.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The name may be a relative path such as "directory/inside", whose folder must exist. An
  // existing file is truncated.
  fs::path Write(const char* name, const std::string& text) const {
    const fs::path path = root_ / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test opens, ages or removes it. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A file that cannot be opened reads as an empty string, so a missing file never equals the
  // non-empty text a test expects.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // An hour back: Win32 directly, since Wine's runtime has no
  // last_write_time setter and the start-up code supplies none.
  static void MakeOlder(const fs::path& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
    // FILETIME counts units of 100 ns, 10,000,000 to a second, so an hour is 36,000,000,000 units.
    // That exceeds 32 bits, hence the arithmetic on the joined 64-bit value rather than on its
    // halves.
    time.QuadPart -= 3600ull * 10000000ull;
    const FILETIME older{time.LowPart, time.HighPart};
    // The two null arguments leave the creation and access times alone; only the last write time
    // moves.
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &older));
    CloseHandle(file);
  }

  fs::path root_;
};

TEST_F(Filesystem, CreateDirectoryTellsWhatItFound) {
  std::error_code error;
  EXPECT_TRUE(fs::create_directory(root_ / "directory", error));
  EXPECT_FALSE(error);
  // An existing directory is no failure, and nothing is created.
  EXPECT_FALSE(fs::create_directory(root_ / "directory", error));
  // The same error object serves each call, so this also shows that a harmless false leaves no
  // error behind.
  EXPECT_FALSE(error);
  // A file of that name is.
  const fs::path file = Write("file", "x");
  EXPECT_FALSE(fs::create_directory(file, error));
  EXPECT_EQ(error, std::errc::file_exists) << error.message();
  EXPECT_TRUE(fs::is_regular_file(file));
  // The overload without an error code must turn the failure into an exception; a regular file
  // cannot be a parent directory.
  EXPECT_THROW(fs::create_directories(file / "below"), fs::filesystem_error);
}

// Holds a file as another program may while it is removed: mapped into
// memory (the system refuses to delete it), or open without
// FILE_SHARE_DELETE (it cannot even be opened to be deleted).
class HeldFile {
 public:
  enum Hold { kNotHeld, kMapped, kOpenWithoutDeleteSharing };

  HeldFile(const fs::path& path, Hold hold) {
    if (hold == kNotHeld) return;
    const DWORD share = FILE_SHARE_READ | (hold == kMapped ? FILE_SHARE_DELETE : 0);
    file_ = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file_, INVALID_HANDLE_VALUE) << GetLastError();
    if (hold != kMapped) return;
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    EXPECT_NE(mapping_, nullptr) << GetLastError();
    view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
    EXPECT_NE(view_, nullptr) << GetLastError();
  }
  ~HeldFile() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  void* view_ = nullptr;
};

// What remove cannot take stays as it was, read-only included: where the
// system has no POSIX deletion (Wine 8, Windows before 10), the read-only
// attribute is cleared for the attempt and must be put back.
TEST_F(Filesystem, RemoveTakesWhatIsThereAndSaysWhatItDid) {
  struct Case {
    const char* what;
    bool readOnly;
    bool directory;
    bool withChild;
    HeldFile::Hold hold;
    bool removed;
    bool fails;
  };
  const Case cases[] = {
      {"a file", false, false, false, HeldFile::kNotHeld, true, false},
      {"a read-only file", true, false, false, HeldFile::kNotHeld, true, false},
      {"an empty directory", false, true, false, HeldFile::kNotHeld, true, false},
      {"a read-only empty directory", true, true, false, HeldFile::kNotHeld, true, false},
      {"a directory with a file in it", false, true, true, HeldFile::kNotHeld, false, true},
      {"a read-only file mapped into memory", true, false, false, HeldFile::kMapped, false, true},
      {"a read-only file open without delete sharing", true, false, false,
       HeldFile::kOpenWithoutDeleteSharing, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = root_ / (c.directory ? "directory" : "file");
    if (c.directory) {
      ASSERT_TRUE(fs::create_directory(path));
      if (c.withChild) Write("directory/inside", "x");
    } else {
      Write("file", "x");
    }
    if (c.readOnly) ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    {
      const HeldFile held(path, c.hold);
      std::error_code error;
      EXPECT_EQ(fs::remove(path, error), c.removed);
      EXPECT_EQ(static_cast<bool>(error), c.fails) << error.message();
    }
    EXPECT_EQ(fs::exists(path), !c.removed);
    if (!c.removed)
      EXPECT_EQ((GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);
    TearDown();
    SetUp();
  }
  // A missing name: nothing removed, no error.
  std::error_code error;
  EXPECT_FALSE(fs::remove(root_ / "missing", error));
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(fs::remove(root_ / "missing" / "below", error));
  EXPECT_FALSE(error) << error.message();
}

// Symbolic links: reported as links by symlink_status and the directory
// iterator, followed by status, removed without their target.
TEST_F(Filesystem, SymbolicLinksAreSeenAsLinks) {
  const fs::path target = Write("file", "target");
  const fs::path link = root_ / "link";
  // Wine 8 answers TRUE and makes nothing.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "this system makes no symbolic links";
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
  EXPECT_EQ(fs::status(link).type(), fs::file_type::regular);
  bool listedAsLink = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(root_))
    if (entry.path().filename() == "link") listedAsLink = entry.is_symlink();
  EXPECT_TRUE(listedAsLink);
  EXPECT_TRUE(fs::remove(link));
  // exists(link) would follow the link and also be false if only the target had gone.
  // symlink_status looks at the link itself, so this proves that the link was removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(Read(target), "target");
}

TEST_F(Filesystem, CopyFileFollowsTheExistingFileOption) {
  using Options = fs::copy_options;
  struct Case {
    const char* what;
    bool targetExists;
    // Read only when targetExists is set; it decides which of the two files is made an hour older.
    bool sourceNewer;
    Options options;
    bool copied;
    bool fails;
  };
  const Case cases[] = {
      {"a free name", false, false, Options::none, true, false},
      {"an existing file, no option", true, true, Options::none, false, true},
      {"skip_existing", true, true, Options::skip_existing, false, false},
      {"overwrite_existing", true, false, Options::overwrite_existing, true, false},
      {"update_existing, older source", true, false, Options::update_existing, false, false},
      {"update_existing, newer source", true, true, Options::update_existing, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path source = Write("file", "source");
    const fs::path target = root_ / "other";
    if (c.targetExists) {
      Write("other", "target");
      // Two files written in quick succession may have nearly equal times. Ageing one by an hour
      // makes the comparison for update_existing certain.
      MakeOlder(c.sourceNewer ? target : source);
    }
    std::error_code error;
    EXPECT_EQ(fs::copy_file(source, target, c.options, error), c.copied);
    EXPECT_EQ(static_cast<bool>(error), c.fails) << error.message();
    // A copy leaves "source" in the target; a skipped or refused one must leave "target". For
    // skip_existing, copied is false and the target exists, so "target" is expected.
    EXPECT_EQ(Read(target), c.copied || !c.targetExists ? "source" : "target");
    TearDown();
    SetUp();
  }
  // A file onto itself is an error, whatever the option, and leaves it.
  const fs::path file = Write("file", "itself");
  std::error_code error;
  EXPECT_FALSE(fs::copy_file(file, file, Options::overwrite_existing, error));
  EXPECT_TRUE(error);
  EXPECT_EQ(Read(file), "itself");
}

TEST_F(Filesystem, FileFactsAndDirectoryListing) {
  const fs::path file = Write("file", "0123456789");
  EXPECT_EQ(fs::file_size(file), 10u);
  fs::resize_file(file, 4);
  EXPECT_EQ(Read(file), "0123");
  EXPECT_EQ(fs::hard_link_count(file), 1u);
  ASSERT_TRUE(CreateHardLinkW((root_ / "other").c_str(), file.c_str(), nullptr));
  EXPECT_EQ(fs::hard_link_count(file), 2u);
  fs::create_directory(root_ / "directory");
  int files = 0, directories = 0;
  // Both names of the one hard-linked file are listed, so "file" and "other" count as two files
  // beside the one directory.
  for (const fs::directory_entry& entry : fs::directory_iterator(root_))
    (entry.is_directory() ? directories : files) += 1;
  EXPECT_EQ(files, 2);
  EXPECT_EQ(directories, 1);
  std::error_code error;
  // With an error code, file_size signals failure by the largest uintmax_t, which can't be
  // mistaken for the size of an empty file.
  EXPECT_EQ(fs::file_size(root_ / "missing", error), static_cast<std::uintmax_t>(-1));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(FilesystemText, PathsConvertAsTheRuntimeDoes) {
  // UTF-8 in, UTF-16 out and back; malformed UTF-8 is an error, not a guess.
  const fs::path path = fs::u8path("caf\xC3\xA9");
  EXPECT_EQ(path.wstring(), L"caf\u00E9");
  EXPECT_EQ(path.u8string(), "caf\xC3\xA9");
  // C3 opens a two-byte sequence, and the string ends before its second byte.
  EXPECT_THROW(static_cast<void>(fs::u8path("caf\xC3")), std::system_error);
}

TEST(SystemErrorText, MessagesEndWithoutTheSystemsLineBreak) {
  const std::string message = std::system_category().message(ERROR_FILE_NOT_FOUND);
  // back() on an empty string is undefined, so the test must stop here if there is no message.
  ASSERT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n');
  EXPECT_NE(message.back(), '\r');
  EXPECT_NE(message.back(), ' ');
}

}  // namespace
