// log_file.cpp - making the log sink and opening the log file.

#include "log/log_file.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>

#include "base/process_lifetime.h"
#include "base/run_once.h"
#include "frame/maker_folder.h"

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

void ReadInstanceIndex(char (&index)[kPathBufferSize], const char* folder) {
  if (!platform::GetEnvironmentValue(kIndexVariable, index, sizeof(index)) ||
      CheckInstanceIndex(index, folder).refusal != IndexRefusal::kNone)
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
  platform::ScopedFile file(platform::OpenForWriting(name, platform::OpenMode::kOpenAlways));
  if (!file.IsValid()) return platform::kInvalidFile;

  // A size that cannot be read keeps the file: its content is worth more
  // than the limit.
  uint64_t size = 0;
  if (platform::GetFileSize(file.Get(), &size) && size > kSizeLimit) {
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

  char folder[kPathBufferSize] = {};
  if (!BuildFolderPath(folder)) return sink;
  // Whatever kind of entry already has the name is accepted; a file there
  // makes the open below fail.
  if (!platform::PathExists(folder)) platform::MakeDirectory(folder);

  char index[kPathBufferSize] = {};
  ReadInstanceIndex(index, folder);
  char name[kPathBufferSize] = {};
  if (BuildFileName(name, folder, index)) sink->file = OpenLogFile(name);
  return sink;
}

}  // namespace

namespace {

IndexCheck CheckCharacters(const char* index) {
  IndexCheck check;
  for (size_t offset = 0; index[offset] != '\0'; ++offset) {
    const unsigned char c = static_cast<unsigned char>(index[offset]);
    if (c < 0x20 || c == 0x7f)
      check.refusal = IndexRefusal::kControlCharacter;
    else if (strchr(kCharactersBarredFromNames, c) != nullptr)
      check.refusal = IndexRefusal::kBarredCharacter;
    else
      continue;
    check.character = c;
    check.offset = offset;
    return check;
  }
  return check;
}

}  // namespace

IndexCheck CheckInstanceIndex(const char* index, const char* folder) {
  IndexCheck check = CheckCharacters(index);
  if (check.refusal != IndexRefusal::kNone) return check;

  // Counted as the system counts them, since the open is what would fail:
  // a name the file system cannot hold, or a path longer than the system
  // opens without a long-path prefix, would silence the log altogether.
  // "gpu-" and ".txt" are ASCII, which every count takes as one unit each.
  const size_t nameLength = sizeof(kFileNameFormat) - 1 - 2 + platform::NativeLength(index);
  if (nameLength > platform::kMaxNameLength) {
    check.refusal = IndexRefusal::kNameTooLong;
    return check;
  }
  const size_t pathLimit = platform::MaxPathLength();
  if (folder != nullptr && pathLimit != 0 &&
      platform::NativeLength(folder) + 1 + nameLength > pathLimit)
    check.refusal = IndexRefusal::kPathTooLong;
  return check;
}

void DescribeIndexCheck(const IndexCheck& check, char* buffer, size_t size) {
  if (size == 0) return;
  switch (check.refusal) {
    case IndexRefusal::kNone:
      buffer[0] = '\0';
      break;
    case IndexRefusal::kControlCharacter:
      snprintf(buffer, size, "holds the control character 0x%02X at offset %zu", check.character,
               check.offset);
      break;
    case IndexRefusal::kBarredCharacter:
      snprintf(buffer, size, "holds '%c' at offset %zu, which a file name may not", check.character,
               check.offset);
      break;
    case IndexRefusal::kNameTooLong:
      snprintf(buffer, size, "makes the log file's name longer than a file name may be");
      break;
    case IndexRefusal::kPathTooLong:
      snprintf(buffer, size, "makes the log file's path longer than the system takes");
      break;
  }
}

bool IsUsableInstanceIndex(const char* index) {
  return CheckCharacters(index).refusal == IndexRefusal::kNone;
}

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
