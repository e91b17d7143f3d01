// library_file_posix.cpp - the library's file on Linux: its size, its last
// write and the version its name holds.

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "zninfo/host/host.h"
#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {
namespace {

namespace fs = std::filesystem;

}  // namespace

LibraryFileFacts SystemLibraryFile(const std::string& path) {
  LibraryFileFacts f;
  f.path = path;
  f.buildIdentity = LibraryBuildIdentity(path);
  struct stat s;
  if (stat(path.c_str(), &s) != 0) {
    f.fileWhy = "cannot be examined: " + std::string(strerror(errno));
  } else {
    f.fileKnown = true;
    f.size = static_cast<uint64_t>(s.st_size);
    f.lastWrite = static_cast<int64_t>(s.st_mtime);
  }
  // libznutils.so.1 is a link to libznutils.so.1.0.0: the version is in
  // the name of the file it ends at.
  std::error_code error;
  const std::string real = fs::canonical(path, error).filename().string();
  const std::string stem = "libznutils.so.";
  if (!error && real.compare(0, stem.size(), stem) == 0 && real.size() > stem.size()) {
    f.fileVersion = f.productVersion = real.substr(stem.size());
    f.versionSource = "the file's name, " + real;
  } else {
    f.versionWhy = "the file's name (" + (error ? path : real) + ") holds no version";
  }
  return f;
}

}  // namespace zn::zninfo
