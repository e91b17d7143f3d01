// test_log_copy.cpp - a whole log file copied a block at a time, and the
// reason when it cannot be (over the fake platform).

#include <gtest/gtest.h>

#include <stddef.h>

#include <string>

#include "fake/fake_platform.h"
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

}  // namespace
}  // namespace zn::zninfo
