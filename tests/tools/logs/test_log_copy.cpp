// test_log_copy.cpp - a whole log file copied a block at a time, and the
// reason when it cannot be (over the fake platform).

#include <gtest/gtest.h>

#include <stddef.h>

#include <string>

#include "fake/fake_platform.h"
#include "tools/logs/read_hook.h"
#include "zninfo/logs/log_copy.h"
#include "zninfo/logs/log_tail.h"

namespace zn::zninfo {
namespace {

// The whole file, whatever its size, a block at a time; a read that fails
// is said, with the reason.
TEST(CopyLogFile, CopiesTheBytesOfAnySizeAndSaysWhyNot) {
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\log.txt";
  std::string& file = platform.state().files[path];
  file = "a\r\nb\n\r\r\n";
  file.resize(kMaxWholeLogBytes + 70000, '\0');
  file += "last\r\n";
  std::string copied, why;
  size_t pieces = 0;
  bool exists = false;
  const auto write = [&](const std::string& bytes) {
    copied += bytes;
    ++pieces;
  };
  ASSERT_TRUE(CopyLogFile(path, write, &exists, &why)) << why;
  EXPECT_TRUE(copied == file);
  EXPECT_GT(pieces, 200u);

  copied.clear();
  platform.state().readFails = true;
  platform.state().failureText = "The device is not ready.";
  EXPECT_FALSE(CopyLogFile(path, write, &exists, &why));
  EXPECT_TRUE(exists);
  EXPECT_EQ(why, "The device is not ready.");
  EXPECT_EQ(copied, "");
  EXPECT_FALSE(CopyLogFile("C:\\nothing.txt", write, &exists, &why));
  EXPECT_FALSE(exists);
}

// A log that grows while it is copied is copied to the size it had: the
// copy has an end, and what came after waits for the next look.
TEST(CopyLogFile, StopsAtTheSizeTheFileHadWhenItStarted) {
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\log.txt";
  std::string& file = platform.state().files[path];
  file = "render  one\r\nrender  two\r\n";
  const std::string before = file;
  g_growing = &file;
  g_arrivesDuringRead = "render  three\r\n";
  fake::ScopedCallHook hook(OnRead);
  std::string copied, why;
  bool exists = false;
  const bool done = CopyLogFile(
      path, [&](const std::string& bytes) { copied += bytes; }, &exists, &why);
  g_growing = nullptr;
  ASSERT_TRUE(done) << why;
  EXPECT_EQ(file, before + "render  three\r\n");  // it did grow during the copy
  EXPECT_EQ(copied, before);
}

}  // namespace
}  // namespace zn::zninfo
