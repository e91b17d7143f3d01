// log_files.cpp - the log folder as support people look at it.

#include "zninfo/logs/log_files.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>
#include <type_traits>
#include <vector>

#include "log/log_file.h"
#include "platform/platform.h"

namespace zn::zninfo {
namespace {

constexpr char kPrefix[] = "gpu-";
constexpr char kSuffix[] = ".txt";

// Days since 1970-01-01 to a civil date, for any date of the proleptic
// Gregorian calendar.
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  *month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

// The file system's clock has no conversion to the system clock before
// C++20; the two run at the same rate, so the difference of their "now"s
// does it (to well within the second that is shown).
int64_t SecondsSince1970(std::filesystem::file_time_type time) {
  const auto system = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(
                          time - std::filesystem::file_time_type::clock::now());
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// How many of the bytes just before the position each poll reads again: a
// file that was emptied (or written over from its start by a new process)
// and has grown past the position since the last poll has other bytes there.
constexpr size_t kCheckedBytes = 256;

// What a poll of a followed file found.
struct Poll {
  bool exists = false;
  uint64_t size = 0;
  platform::FileIdentity identity;
  bool rewritten = false;  // the bytes before the position are not the ones read there
  std::string bytes;       // from the position asked for to the end, as far as it was read
};

// Reads `size` bytes at `offset`; false when they cannot be had.
bool ReadAt(platform::FileHandle file, uint64_t offset, size_t size, std::string* bytes) {
  bytes->assign(size, '\0');
  if (!platform::SeekTo(file, offset)) return false;
  size_t have = 0;
  while (have < size) {
    uint32_t got = 0;
    if (!platform::ReadSome(file, &(*bytes)[have], static_cast<uint32_t>(size - have), &got,
                            nullptr) ||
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
Poll ReadFrom(const std::string& path, uint64_t position, const platform::FileIdentity& known,
              const std::string& before) {
  Poll poll;
  platform::ScopedFile file(platform::OpenForReadingShared(path.c_str(), nullptr));
  if (!file.IsValid()) return poll;
  poll.exists = platform::GetFileSize(file.Get(), &poll.size);
  if (!poll.exists) return poll;
  platform::GetFileIdentity(file.Get(), &poll.identity);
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
  if (!platform::SeekTo(file.Get(), position)) return poll;
  // Up to the end as it is while reading: what is read is what counts.
  char buffer[8192];
  uint32_t count = 0;
  while (platform::ReadSome(file.Get(), buffer, sizeof(buffer), &count, nullptr) && count > 0)
    poll.bytes.append(buffer, count);
  return poll;
}

// `name` as UTF-8. A Windows name may hold a lone surrogate, which no UTF-8
// spells (path::u8string() throws on it): it comes out with U+FFFD in its
// place, and false.
bool Utf8Name(const std::filesystem::path& name, std::string* utf8) {
  try {
    *utf8 = name.u8string();
    return true;
  } catch (const std::exception&) {
  }
  auto native = name.native();
  if constexpr (sizeof(native[0]) == 2) {
    const auto unit = [&native](size_t i) { return static_cast<uint32_t>(native[i]); };
    for (size_t i = 0; i < native.size(); ++i) {
      const bool high = unit(i) >= 0xD800 && unit(i) < 0xDC00;
      const bool low = unit(i) >= 0xDC00 && unit(i) < 0xE000;
      if (high && i + 1 < native.size() && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
        ++i;
      else if (high || low)
        native[i] = static_cast<std::decay_t<decltype(native[0])>>(0xFFFD);
    }
  }
  try {
    *utf8 = std::filesystem::path(native).u8string();
  } catch (const std::exception&) {
    utf8->clear();
  }
  return false;
}

std::string WithoutLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

LogPlace CheckLogPlace(const std::string& makerFolder, const std::string& logFolder,
                       const std::string& file) {
  LogPlace place;
  const auto refuse = [&place](const std::string& problem, const platform::FileError* error) {
    place.writable = false;
    place.problem = problem;
    if (error != nullptr) place.why = error->text;
    return place;
  };
  if (makerFolder.empty() || !platform::PathExists(makerFolder.c_str()))
    return refuse(
        "the maker folder " + makerFolder + " does not exist, and the library never makes it",
        nullptr);
  platform::FileError error;
  if (!platform::PathExists(logFolder.c_str())) {
    if (!platform::MayWrite(makerFolder.c_str(), &error))
      return refuse("the log folder cannot be made in " + makerFolder, &error);
    return place;
  }
  if (!platform::PathExists(file.c_str())) {
    if (!platform::MayWrite(logFolder.c_str(), &error))
      return refuse("the log file cannot be made in " + logFolder, &error);
    return place;
  }
  if (!platform::MayWrite(file.c_str(), &error))
    return refuse("the log file " + file + " cannot be written", &error);
  return place;
}

bool LogFileIndex(const std::string& name, std::string* index) {
  const size_t prefix = sizeof(kPrefix) - 1, suffix = sizeof(kSuffix) - 1;
  if (name.size() < prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0)
    return false;
  *index = name.substr(prefix, name.size() - prefix - suffix);
  return true;
}

bool ListLogFiles(const std::string& folder, std::vector<LogFileInfo>* files, std::string* why) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entry(fs::u8path(folder), error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    LogFileInfo info;
    std::error_code ignored;
    const bool convertible = Utf8Name(entry->path().filename(), &info.name);
    if (!LogFileIndex(info.name, &info.index) || !entry->is_regular_file(ignored)) continue;
    if (!convertible) {
      // Listed, as it is there, but no UTF-8 path names it for a look inside.
      info.nameNotUtf16 = true;
      info.size = static_cast<uint64_t>(entry->file_size(ignored));
      info.access = LogFileAccess::kUnknown;
      info.accessWhy = "its name is not valid UTF-16, so zninfo cannot name it to the system";
      files->push_back(std::move(info));
      continue;
    }
    info.path = entry->path().u8string();
    info.size = static_cast<uint64_t>(entry->file_size(ignored));
    const fs::file_time_type written = entry->last_write_time(ignored);
    info.timeKnown = !ignored;
    if (info.timeKnown) info.lastWrite = SecondsSince1970(written);
    info.access = ProbeLogFile(info.path, &info.accessWhy);
    info.emptiedAtNextStart = info.size > log::kSizeLimit;
    files->push_back(std::move(info));
  }
  if (error) {
    *why = error.message();
    return false;
  }
  std::sort(files->begin(), files->end(),
            [](const LogFileInfo& a, const LogFileInfo& b) { return a.name < b.name; });
  return true;
}

std::string UtcText(int64_t secondsSince1970) {
  const int64_t days =
      (secondsSince1970 >= 0 ? secondsSince1970 : secondsSince1970 - 86399) / 86400;
  const int64_t second = secondsSince1970 - days * 86400;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  char text[48];
  snprintf(text, sizeof(text), "%04lld-%02u-%02u %02d:%02d:%02d UTC", static_cast<long long>(year),
           month, day, static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
           static_cast<int>(second % 60));
  return text;
}

std::vector<std::string> LastLines(const std::string& text, size_t count) {
  std::vector<std::string> lines;
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;  // the last line's own end
  while (lines.size() < count && end > 0) {
    const size_t newline = text.rfind('\n', end - 1);
    const size_t begin = newline == std::string::npos ? 0 : newline + 1;
    lines.push_back(WithoutLineEnd(text.substr(begin, end - begin)));
    if (newline == std::string::npos) break;
    end = newline;
  }
  // A file that ends in an empty line after the last LF still shows it.
  if (!text.empty() && end == 0 && lines.size() < count && text[0] == '\n') lines.emplace_back();
  std::reverse(lines.begin(), lines.end());
  return lines;
}

bool ParseLineCount(const std::string& text, size_t* count, std::string* why) {
  size_t value = 0;
  bool digits = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    const size_t digit = static_cast<size_t>(c - '0');
    if (value > (SIZE_MAX - digit) / 10) {
      *why = "--tail takes a count of lines, and " + text + " is too large for one";
      return false;
    }
    value = value * 10 + digit;
  }
  if (!digits || value == 0) {
    *why = "--tail takes a count of lines of at least 1, not \"" + text + "\"";
    return false;
  }
  *count = value;
  return true;
}

size_t TailStart(const std::string& text, size_t count) {
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;  // the last line's own end
  for (size_t lines = 0; lines < count && end > 0; ++lines) {
    const size_t newline = text.rfind('\n', end - 1);
    if (newline == std::string::npos) return 0;
    if (lines + 1 == count) return newline + 1;
    end = newline;
  }
  return end == 0 ? 0 : end + 1;
}

LogTail ReadLogTail(const std::string& path, size_t count, uint32_t block) {
  LogTail tail;
  platform::FileError error;
  platform::ScopedFile file(platform::OpenForReadingShared(path.c_str(), &error));
  if (!file.IsValid()) {
    tail.exists = platform::PathExists(path.c_str());
    tail.why = error.text;
    return tail;
  }
  tail.exists = true;
  uint64_t size = 0;
  if (!platform::GetFileSize(file.Get(), &size)) {
    tail.why = "its size cannot be read";
    return tail;
  }
  platform::GetFileIdentity(file.Get(), &tail.identity);
  tail.end = size;
  if (count == 0 && size > kMaxWholeLogBytes) {
    tail.why = "it holds " + std::to_string(size) + " bytes, more than the " +
               std::to_string(kMaxWholeLogBytes) +
               " that zninfo takes whole: --tail N gives its last lines, and \"zninfo log "
               "show\" without --json copies all of it";
    return tail;
  }
  if (block == 0) block = 1;
  // From the end backwards, each block once: the blocks are kept as read
  // and joined at the end, and only the new block is searched for line
  // ends, so the cost is that of the bytes given. Whatever was written after
  // the size was taken waits for the next look.
  std::vector<std::string> blocks;  // last first
  uint64_t start = size;            // of the bytes read so far
  uint64_t from = 0;                // where the tail starts, once found
  bool found = false;
  // The end of the line being gathered (after its LF), and how many lines
  // end after it; the last line's own LF ends no line before it.
  uint64_t lineEnd = size;
  size_t lines = 0;
  std::vector<char> buffer(block);
  while (start > 0 && !found) {
    const uint32_t want = static_cast<uint32_t>(start < block ? start : block);
    start -= want;
    if (!platform::SeekTo(file.Get(), start)) {
      tail.why = "it cannot be positioned";
      return tail;
    }
    uint32_t have = 0;
    while (have < want) {
      uint32_t got = 0;
      if (!platform::ReadSome(file.Get(), buffer.data() + have, want - have, &got, &error)) {
        tail.why = error.text[0] != '\0' ? error.text : "it cannot be read";
        return tail;
      }
      if (got == 0) break;
      have += got;
    }
    if (have < want) {
      // Shortened while it was read: the bytes it held are gone.
      tail.why = "it was shortened while it was read";
      return tail;
    }
    blocks.emplace_back(buffer.data(), have);
    if (count == 0) continue;
    if (size - start > kMaxWholeLogBytes + block) {
      // So many lines that they hold more than the whole file may.
      tail.why = "its last " + std::to_string(count) + " lines hold more than the " +
                 std::to_string(kMaxWholeLogBytes) +
                 " bytes that zninfo takes at once: ask for fewer, or \"zninfo log show\" "
                 "without --tail and --json copies all of it";
      return tail;
    }
    for (uint64_t at = start + have; at > start && !found; --at) {
      const uint64_t byte = at - 1;
      if (buffer[static_cast<size_t>(byte - start)] == '\n' && byte + 1 != size) {
        if (++lines == count) {
          from = byte + 1;
          found = true;
          break;
        }
        lineEnd = byte + 1;
      } else if (lineEnd - byte > kMaxLineBytes) {
        // A line longer than any the library writes (a crash can leave a
        // run of zeros without an end): only its last bytes are kept, and
        // nothing before it is read.
        from = byte + 1;
        found = true;
        tail.cut = true;
      }
    }
  }
  // Reached the start, or the line ends asked for, or a cut.
  const uint64_t held = size - start;
  const uint64_t skip = found ? from - start : 0;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(held - skip));
  uint64_t offset = start;
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
    const uint64_t blockStart = offset;
    offset += b->size();
    if (offset <= start + skip) continue;
    const size_t first =
        start + skip > blockStart ? static_cast<size_t>(start + skip - blockStart) : 0;
    bytes.append(*b, first, std::string::npos);
  }
  tail.read = true;
  tail.bytes = std::move(bytes);
  return tail;
}

bool SplitLogLine(const std::string& line, std::string* tag, std::string* message) {
  const size_t gap = line.find("  ");
  if (gap == std::string::npos || gap == 0) return false;
  *tag = line.substr(0, gap);
  *message = line.substr(gap + 2);
  return true;
}

bool CopyLogFile(const std::string& path, const std::function<void(const std::string&)>& write,
                 bool* exists, std::string* why) {
  platform::FileError error;
  platform::ScopedFile file(platform::OpenForReadingShared(path.c_str(), &error));
  *exists = file.IsValid() || platform::PathExists(path.c_str());
  if (!file.IsValid()) {
    *why = error.text;
    return false;
  }
  uint64_t left = 0;
  if (!platform::GetFileSize(file.Get(), &left)) {
    *why = "its size cannot be read";
    return false;
  }
  // Up to the size it had: a log that grows meanwhile is still copied to an end.
  std::vector<char> buffer(65536);
  while (left > 0) {
    const uint32_t want = static_cast<uint32_t>(left < buffer.size() ? left : buffer.size());
    uint32_t got = 0;
    if (!platform::ReadSome(file.Get(), buffer.data(), want, &got, &error)) {
      *why = error.text[0] != '\0' ? error.text : "it cannot be read";
      return false;
    }
    if (got == 0) break;  // shortened meanwhile: what there is
    write(std::string(buffer.data(), got));
    left -= got;
  }
  return true;
}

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
  if (!first.read) notice("waiting for " + path + " to appear");
  if (first.cut)
    notice("the first line shown is the end of a line longer than " +
           std::to_string(kMaxLineBytes) + " bytes");
  take(first.bytes);
  saw(first.bytes);
  uint64_t position = first.end;
  platform::FileIdentity identity = first.identity;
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
