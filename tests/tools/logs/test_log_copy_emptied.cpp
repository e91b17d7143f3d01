// test_log_copy_emptied.cpp - a log emptied while it is copied (a process
// that starts empties a log above the size limit): the copy ends with the
// bytes it read, and never waits for the rest (over the fake platform).

#include <gtest/gtest.h>

#include <string>

#include "fake/fake_platform.h"
#include "zninfo/logs/log_copy.h"

namespace zn::zninfo {
namespace {

std::string* g_emptied = nullptr;
int g_readsBeforeEmptied = 0;

// Empties the file as the second read begins.
void EmptyAtTheSecondRead(fake::HookedCall call) {
  if (call == fake::HookedCall::kReadSome && ++g_readsBeforeEmptied == 2) g_emptied->clear();
}

TEST(CopyLogFile, AFileEmptiedMeanwhileEndsTheCopyWithWhatWasRead) {
  fake::ScopedFakePlatform platform;
  const std::string path = "C:\\Users\\zn\\AppData\\Roaming\\Tessarin2\\gpu_bug\\gpu-.txt";
  std::string& file = platform.state().files[path];
  for (int i = 0; file.size() < 200000; ++i) file += "render  line " + std::to_string(i) + "\r\n";
  const std::string before = file;
  g_emptied = &file;
  g_readsBeforeEmptied = 0;
  fake::ScopedCallHook hook(EmptyAtTheSecondRead);
  std::string copied, why;
  bool exists = false;
  const bool done = CopyLogFile(
      path, [&](const std::string& bytes) { copied += bytes; }, &exists, &why);
  g_emptied = nullptr;
  ASSERT_TRUE(done) << why;
  EXPECT_TRUE(exists);
  EXPECT_EQ(file, "");
  EXPECT_EQ(copied, before.substr(0, 65536));  // the first block, as it was read
}

}  // namespace
}  // namespace zn::zninfo
