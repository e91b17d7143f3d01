// log_file.cpp - making the log sink and opening the log file.

#include "log/log_file.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>

#include "frame/maker_folder.h"
#include "base/process_lifetime.h"
#include "base/run_once.h"

namespace zn::log {
namespace {

using frame::kPathBufferSize;

constexpr char kFileNameFormat[] = "gpu-%s.txt";
constexpr char kCharactersBarredFromNames[] = "\\/:*?\"<>|";

// g_sink is written only inside g_makeSink, which publishes it to every
// caller; a caller that comes while another thread makes the sink waits for
// it (one folder check and one open).
base::RunOnce g_makeSink;
LogSink* g_sink = nullptr;

// "<maker folder>\gpu_bug". The maker folder is never made here: without it
// the log has no place and stays silent.
bool BuildFolderPath(char (&folder)[kPathBufferSize]) {
  char maker[kPathBufferSize] = {};
  return frame::GetMakerFolder(maker) && frame::JoinPath(folder, maker, kLogFolderName);
}

void ReadInstanceIndex(char (&index)[kPathBufferSize]) {
  if (!platform::GetEnvironmentValue(kIndexVariable, index, sizeof(index)) ||
      !IsUsableInstanceIndex(index))
    index[0] = '\0';
}

// An index that makes the name too long for its buffer counts as unset too,
// rather than being cut into some other name.
bool BuildFileName(char (&name)[kPathBufferSize], const char* folder, const char* index) {
  char file[kPathBufferSize] = {};
  const int length = snprintf(file, sizeof(file), kFileNameFormat, index);
  if (length >= 0 && static_cast<size_t>(length) < sizeof(file) &&
      frame::JoinPath(name, folder, file))
    return true;
  snprintf(file, sizeof(file), kFileNameFormat, "");
  return frame::JoinPath(name, folder, file);
}

platform::FileHandle OpenLogFile(const char* name) {
  platform::FileHandle file = platform::OpenForWriting(name, platform::OpenMode::kOpenAlways);
  if (file == platform::kInvalidFile) return file;

  // A size that cannot be read keeps the file: its content is worth more
  // than the limit.
  uint64_t size = 0;
  if (platform::GetFileSize(file, &size) && size > kSizeLimit) {
    platform::CloseFile(file);
    file = platform::OpenForWriting(name, platform::OpenMode::kCreateAlways);
    if (file == platform::kInvalidFile) return file;
  }

  // Lines follow what an earlier process left. Nobody else can write while
  // the file is open, so the position stays at the end from here on. A file
  // that cannot be positioned would be overwritten from its start, so it is
  // not used.
  if (!platform::SeekToEnd(file)) {
    platform::CloseFile(file);
    return platform::kInvalidFile;
  }
  return file;
}

LogSink* MakeSink() {
  void* block = platform::AllocateBlock(sizeof(LogSink));
  if (block == nullptr) return nullptr;
  // Never freed: a thread may log until the very end of the process.
  base::KeepForTheProcessLifetime(block);
  memset(block, 0, sizeof(LogSink));
  LogSink* sink = new (block) LogSink;
  platform::InitLock(&sink->lock);
  sink->file = platform::kInvalidFile;

  char folder[kPathBufferSize] = {};
  if (!BuildFolderPath(folder)) return sink;
  // Whatever kind of entry already has the name is accepted; a file there
  // makes the open below fail.
  if (!platform::PathExists(folder)) platform::MakeDirectory(folder);

  char index[kPathBufferSize] = {};
  ReadInstanceIndex(index);
  char name[kPathBufferSize] = {};
  if (BuildFileName(name, folder, index)) sink->file = OpenLogFile(name);
  return sink;
}

}  // namespace

bool IsUsableInstanceIndex(const char* index) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(index); *c != '\0'; ++c) {
    if (*c < 0x20 || *c == 0x7f) return false;
    if (strchr(kCharactersBarredFromNames, *c) != nullptr) return false;
  }
  return true;
}

LogSink* GetLogSink() {
  g_makeSink.Run([] { g_sink = MakeSink(); });
  return g_sink;
}

void ResetForTesting() {
  if (g_sink != nullptr) {
    if (g_sink->file != platform::kInvalidFile) platform::CloseFile(g_sink->file);
    platform::FreeBlock(g_sink);
    g_sink = nullptr;
  }
  g_makeSink.ResetForTesting();
}

}  // namespace zn::log
