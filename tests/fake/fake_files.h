// fake_files.h - the fake's files, which both of its halves use: the
// library's calls (platform_fake.cpp) and zninfo's (files_fake.cpp).

#ifndef ZNUTILS_TESTS_FAKE_FAKE_FILES_H
#define ZNUTILS_TESTS_FAKE_FAKE_FILES_H

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "fake/fake_platform.h"

namespace zn::fake {

struct OpenFile {
  std::string path;
  uint64_t position = 0;
  bool writable = false;
  bool open = false;
};

// Held by every call that touches the fake's files.
std::mutex& FileMutex();
std::vector<OpenFile>& OpenFiles();
OpenFile* Lookup(platform::FileHandle handle);
platform::FileHandle AddOpenFile(const std::string& path, bool writable);
std::string ParentOf(const std::string& path);
bool IsHeldForWriting(const std::string& path);

}  // namespace zn::fake

#endif  // ZNUTILS_TESTS_FAKE_FAKE_FILES_H
