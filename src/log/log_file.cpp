// log_file.cpp - making the log sink and opening the log file.

#include "log/log_file.h"

#include <string.h>

#include <atomic>
#include <new>

#include "base/process_lifetime.h"
#include "paths/log_file_name.h"
#include "paths/maker_folder.h"
#include "platform/run_once.h"

namespace zn::log {
namespace {

using paths::kPathBufferSize;

// g_sink is written only inside g_makeSink, which publishes it to every
// caller; a caller that comes while another thread makes the sink waits for
// it (one folder check and one open).
platform::RunOnce g_makeSink;
LogSink* g_sink = nullptr;

void ReadInstanceIndex(char (&index)[kPathBufferSize], const char* folder) {
  if (!platform::GetEnvironmentValue(paths::kIndexVariable, index, sizeof(index)) ||
      paths::CheckInstanceIndex(index, folder).refusal != paths::IndexRefusal::kNone)
    index[0] = '\0';
}

platform::FileHandle OpenLogFile(const char* name) {
  platform::ScopedFile file(platform::OpenForWriting(name, platform::OpenMode::kOpenAlways));
  if (!file.IsValid()) return platform::kInvalidFile;

  // A size that cannot be read keeps the file: its content is worth more
  // than the limit.
  uint64_t size = 0;
  if (platform::FileSizeOf(file.Get(), &size) && size > kSizeLimit) {
    file.Reset();
    file.Reset(platform::OpenForWriting(name, platform::OpenMode::kCreateAlways));
    if (!file.IsValid()) return platform::kInvalidFile;
  }

  // Lines follow what an earlier process left. Nobody else can write while
  // the file is open, so the position stays at the end from here on. A file
  // that cannot be positioned would be overwritten from its start, so it is
  // not used.
  if (!platform::SeekToEnd(file.Get())) return platform::kInvalidFile;
  return file.Release();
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
  sink->owedLineEnd = 0;

  char folder[kPathBufferSize] = {};
  if (!paths::GetLogFolder(folder)) return sink;
  // Whatever kind of entry already has the name is accepted; a file there
  // makes the open below fail.
  if (!platform::PathExists(folder)) platform::MakeFolder(folder);

  char index[kPathBufferSize] = {};
  ReadInstanceIndex(index, folder);
  char name[kPathBufferSize] = {};
  if (paths::ChooseLogFilePath(name, folder, index)) sink->file = OpenLogFile(name);
  return sink;
}

}  // namespace

LogSink* GetLogSink() {
  g_makeSink.Run([]() noexcept { g_sink = MakeSink(); });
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
