// log_follow.cpp - following a log file by polling it from where the last
// read ended.

#include "zninfo/logs/log_follow.h"

#include <stdint.h>

#include <chrono>
#include <string>
#include <thread>

#include "zninfo/host/files.h"
#include "zninfo/host/host.h"
#include "zninfo/logs/log_tail.h"

namespace zn::zninfo {
namespace {

// How many of the bytes just before the position each poll reads again: a
// file that was emptied (or written over from its start by a new process)
// and has grown past the position since the last poll has other bytes there.
constexpr size_t kCheckedBytes = 256;

// How much one read of a followed file takes at most: a file that grows by
// any amount is passed on block by block, so that following it holds no more
// than one block and one unended line, however much arrives at once.
constexpr uint32_t kBlockBytes = 64 * 1024;

// What a poll of a followed file found before its new bytes are read.
struct Poll {
  bool failed = false;  // the file is there but could not be looked at: try again
  bool exists = false;
  uint64_t size = 0;
  FileIdentity identity;
  bool rewritten = false;  // the bytes before the position are not the ones read there
  uint64_t start = 0;      // where its new bytes begin: the position asked for, or 0
};

// Reads `size` bytes at `offset`; false when they cannot be had.
bool ReadAt(platform::FileHandle file, uint64_t offset, size_t size, std::string* bytes) {
  bytes->assign(size, '\0');
  if (!SeekTo(file, offset)) return false;
  size_t have = 0;
  while (have < size) {
    uint32_t got = 0;
    if (!ReadSome(file, &(*bytes)[have], static_cast<uint32_t>(size - have), &got, nullptr) ||
        got == 0)
      return false;
    have += got;
  }
  return true;
}

// Opens `path` into `file` and finds where its new bytes start: `position`,
// or 0 when the file turns out to be another one than `known`, shorter than
// it, or no longer holding `before` just before it; the caller tells which
// from `identity`, `size` and `rewritten`. `file` is left closed when the
// file cannot be read from there.
Poll OpenFrom(const std::string& path, uint64_t position, const FileIdentity& known,
              const std::string& before, platform::ScopedFile* file) {
  Poll poll;
  poll.start = position;
  file->Reset(OpenForReadingShared(path.c_str(), nullptr));
  // A file that cannot be opened, sized or identified for a moment is not
  // taken for one that is gone or replaced, which would show it again from
  // its start: the next poll looks again from the same position.
  if (!file->IsValid()) {
    poll.failed = platform::PathExists(path.c_str());
    return poll;
  }
  if (!platform::FileSizeOf(file->Get(), &poll.size) ||
      !GetFileIdentity(file->Get(), &poll.identity)) {
    file->Reset();
    poll.failed = true;
    return poll;
  }
  poll.exists = true;
  if (poll.identity != known || poll.size < position) {
    poll.start = 0;
  } else if (!before.empty() && before.size() <= position) {
    std::string now;
    if (!ReadAt(file->Get(), position - before.size(), before.size(), &now)) {
      file->Reset();
      return poll;
    }
    if (now != before) {
      poll.rewritten = true;
      poll.start = 0;
    }
  }
  if (!SeekTo(file->Get(), poll.start)) file->Reset();
  return poll;
}

}  // namespace

void FollowLogFile(const std::string& path, size_t initialLines,
                   const std::function<void(const std::string&)>& emit,
                   const std::function<void(const std::string&)>& notice,
                   const std::function<bool()>& keepGoing, std::chrono::milliseconds interval) {
  // Lines are passed on whole, line end and all; the start of a line still
  // being written waits for its end. A line longer than any the library
  // writes goes on in pieces, so that waiting for its end holds no more.
  std::string partial;
  const auto take = [&](const char* bytes, size_t size) {
    partial.append(bytes, size);
    size_t begin = 0, newline;
    while ((newline = partial.find('\n', begin)) != std::string::npos) {
      emit(partial.substr(begin, newline + 1 - begin));
      begin = newline + 1;
    }
    for (; partial.size() - begin >= kMaxLineBytes; begin += kMaxLineBytes)
      emit(partial.substr(begin, kMaxLineBytes));
    partial.erase(0, begin);
  };
  // The bytes just before the position, as they were read.
  std::string before;
  const auto saw = [&before](const char* bytes, size_t size) {
    if (size >= kCheckedBytes) {
      before.assign(bytes + size - kCheckedBytes, kCheckedBytes);
      return;
    }
    before.append(bytes, size);
    if (before.size() > kCheckedBytes) before.erase(0, before.size() - kCheckedBytes);
  };
  // Only the end is read to start with, however large the file is.
  const LogTail first = ReadLogTail(path, initialLines);
  // Something that is there but no file (a FIFO, a folder) is named as what
  // it is; a file that cannot be read for a moment is tried again.
  if (!first.read) {
    if (!first.exists)
      notice("waiting for " + path + " to appear");
    else if (first.notAFile)
      notice(path + ": " + first.why + "; waiting for a file to take its place");
    else
      notice(path + " cannot be read (" + first.why + "); trying again");
  }
  if (first.cut)
    notice("the first line shown is the end of a line longer than " +
           std::to_string(kMaxLineBytes) + " bytes");
  take(first.bytes.data(), first.bytes.size());
  saw(first.bytes.data(), first.bytes.size());
  uint64_t position = first.end;
  FileIdentity identity = first.identity;
  bool exists = first.read;
  std::string block(kBlockBytes, '\0');
  while (keepGoing()) {
    std::this_thread::sleep_for(interval);
    platform::ScopedFile file;
    const Poll poll = OpenFrom(path, position, identity, before, &file);
    if (poll.failed) continue;
    // A file that is gone, or another one, starts afresh: what was left of
    // the old one's unended last line belongs to no line of the new one.
    bool restart = false;
    if (!poll.exists) {
      if (exists) notice(path + " was removed; waiting for it to come back");
      exists = false;
      restart = true;
    } else if (!exists) {
      notice(path + " appeared");
      restart = true;
    } else if (poll.identity != identity) {
      notice(path + " was replaced by a new file; following it from its start");
      restart = true;
    } else if (poll.size < position || poll.rewritten) {
      notice(path + " was emptied" + (poll.rewritten ? " or written over" : "") +
             "; following it from its start");
      restart = true;
    }
    if (restart) {
      position = 0;
      partial.clear();
      before.clear();
    }
    if (!poll.exists) continue;
    exists = true;
    identity = poll.identity;
    position = poll.start;
    if (!file.IsValid()) continue;
    // Up to the end as it is while reading, a block at a time: what is read
    // is what counts, and each block is passed on before the next is read.
    uint32_t count = 0;
    while (ReadSome(file.Get(), block.data(), kBlockBytes, &count, nullptr) && count > 0) {
      position += count;
      take(block.data(), count);
      saw(block.data(), count);
    }
  }
}

}  // namespace zn::zninfo
