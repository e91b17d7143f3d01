// log_files_posix.cpp - the log benchmarks' files on Linux: everything below
// a temporary folder that stands in for XDG_CONFIG_HOME.

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "log_files.h"

namespace zn::bench {
namespace {

std::string g_folder;  // the temporary app-data folder
int g_bareFile = -1;
pthread_mutex_t g_lock;

}  // namespace

bool PrepareFiles() {
  // mkdtemp replaces the six X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/zn-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  g_folder = pattern;
  if (mkdir((g_folder + "/Tessarin2").c_str(), 0755) != 0) return false;
  setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
  unsetenv("zn_index");
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&g_lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
  // ScratchPath builds on g_folder, so the open must come after the folder is made. All writers
  // share this one descriptor and with it one file offset.
  g_bareFile = open(ScratchPath("bare.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return g_bareFile >= 0;
}

bool WriteBareLine() {
  // A short write counts as failure just as -1 does; the cast keeps the comparison signed.
  return write(g_bareFile, kLine, kLineLength) == static_cast<ssize_t>(kLineLength);
}

bool WriteBareLineUnderLock() {
  pthread_mutex_lock(&g_lock);
  const bool written = WriteBareLine();
  pthread_mutex_unlock(&g_lock);
  return written;
}

std::string ScratchPath(const char* name) { return g_folder + "/" + name; }

void RemoveFiles() {
  close(g_bareFile);
  // The error_code overload reports a failed removal here instead of throwing, so cleanup cannot
  // end the run.
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

}  // namespace zn::bench
