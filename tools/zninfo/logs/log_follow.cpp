// log_follow.cpp - following a log file by polling it from where the last
// read ended.

#include "zninfo/logs/log_follow.h"

#include <stdint.h>

#include <chrono>
#include <string>
#include <thread>

#include "zninfo/host/files.h"
#include "zninfo/logs/log_tail.h"

namespace zn::zninfo {
namespace {

// How many of the bytes just before the position each poll reads again: a
// file that was emptied (or written over from its start by a new process)
// and has grown past the position since the last poll has other bytes there.
constexpr size_t kCheckedBytes = 256;

// What a poll of a followed file found.
struct Poll {
  bool exists = false;
  uint64_t size = 0;
  FileIdentity identity;
  bool rewritten = false;  // the bytes before the position are not the ones read there
  std::string bytes;       // from the position asked for to the end, as far as it was read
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

// Reads from `position` to the end; `position` is kept when the file turns
// out to be another one than `known`, shorter than it, or no longer holding
// `before` just before it, and then the poll starts at 0 instead: the caller
// tells which from `identity`, `size` and `rewritten`.
Poll ReadFrom(const std::string& path, uint64_t position, const FileIdentity& known,
              const std::string& before) {
  Poll poll;
  platform::ScopedFile file(OpenForReadingShared(path.c_str(), nullptr));
  if (!file.IsValid()) return poll;
  poll.exists = platform::FileSizeOf(file.Get(), &poll.size);
  if (!poll.exists) return poll;
  GetFileIdentity(file.Get(), &poll.identity);
  if (poll.identity != known || poll.size < position) {
    position = 0;
  } else if (!before.empty() && before.size() <= position) {
    std::string now;
    if (!ReadAt(file.Get(), position - before.size(), before.size(), &now)) return poll;
    if (now != before) {
      poll.rewritten = true;
      position = 0;
    }
  }
  if (!SeekTo(file.Get(), position)) return poll;
  // Up to the end as it is while reading: what is read is what counts.
  char buffer[8192];
  uint32_t count = 0;
  while (ReadSome(file.Get(), buffer, sizeof(buffer), &count, nullptr) && count > 0)
    poll.bytes.append(buffer, count);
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
  const auto take = [&](const std::string& bytes) {
    partial += bytes;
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
  const auto saw = [&before](const std::string& bytes) {
    if (bytes.size() >= kCheckedBytes) {
      before.assign(bytes, bytes.size() - kCheckedBytes, kCheckedBytes);
      return;
    }
    before += bytes;
    if (before.size() > kCheckedBytes) before.erase(0, before.size() - kCheckedBytes);
  };
  // Only the end is read to start with, however large the file is.
  const LogTail first = ReadLogTail(path, initialLines);
  // Something that is there but no file (a FIFO, a folder) is named as what it is.
  if (!first.read)
    notice(first.exists && !first.why.empty()
               ? path + ": " + first.why + "; waiting for a file to take its place"
               : "waiting for " + path + " to appear");
  if (first.cut)
    notice("the first line shown is the end of a line longer than " +
           std::to_string(kMaxLineBytes) + " bytes");
  take(first.bytes);
  saw(first.bytes);
  uint64_t position = first.end;
  FileIdentity identity = first.identity;
  bool exists = first.read;
  while (keepGoing()) {
    std::this_thread::sleep_for(interval);
    Poll poll = ReadFrom(path, position, identity, before);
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
    position += poll.bytes.size();
    take(poll.bytes);
    saw(poll.bytes);
  }
}

}  // namespace zn::zninfo
