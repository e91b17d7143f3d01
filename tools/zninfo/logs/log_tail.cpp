// log_tail.cpp - a log file's last lines, read from its end in blocks.

#include "zninfo/logs/log_tail.h"

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zninfo/host/files.h"
#include "zninfo/host/host.h"

namespace zn::zninfo {
namespace {

// A line as LastLines cuts it ends before its LF: only a CR is left of its end.
std::string WithoutLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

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

namespace {

// How far back a cut looks for the start of the word it falls in: beyond
// any user's, machine's or profile folder's name that --redact takes out.
constexpr uint64_t kMaxCutWordBytes = 256;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The start of the word that a cut at `cut` would split, so that the tail
// shows a name there whole and --redact can take it out, rather than its
// end alone. Empty when the cut falls between words, or when no word start
// is within kMaxCutWordBytes (a run of zeros is no word). False, with the
// reason, when the bytes before the cut cannot be read.
bool WordAtTheCut(platform::FileHandle file, uint64_t cut, std::string* word, std::string* why) {
  word->clear();
  const uint64_t reach = cut < kMaxCutWordBytes ? cut : kMaxCutWordBytes;
  char before[kMaxCutWordBytes];
  if (!SeekTo(file, cut - reach))
    return *why = "it cannot be positioned: " + LastSystemError(), false;
  uint32_t have = 0;
  while (have < reach) {
    uint32_t got = 0;
    FileError error;
    if (!ReadSome(file, before + have, static_cast<uint32_t>(reach - have), &got, &error))
      return *why = error.text[0] != '\0' ? error.text : "it cannot be read", false;
    if (got == 0) return *why = "it was shortened while it was read", false;
    have += got;
  }
  size_t start = have;
  while (start > 0 && !IsSpace(before[start - 1])) --start;
  if (start == 0 && reach == cut) {
    word->assign(before, have);  // the word starts the file
  } else if (start > 0) {
    word->assign(before + start, have - start);
  }
  return true;
}

}  // namespace

LogTail ReadLogTail(const std::string& path, size_t count, uint32_t block) {
  LogTail tail;
  FileError error;
  platform::ScopedFile file(OpenForReadingShared(path.c_str(), &error));
  if (!file.IsValid()) {
    tail.exists = platform::PathExists(path.c_str());
    tail.why = error.text;
    tail.notAFile = error.notAFile;
    return tail;
  }
  tail.exists = true;
  uint64_t size = 0;
  if (!platform::FileSizeOf(file.Get(), &size)) {
    tail.why = "its size cannot be read: " + LastSystemError();
    return tail;
  }
  // Without it a follower could not tell this file from one put in its place.
  if (!GetFileIdentity(file.Get(), &tail.identity)) {
    tail.why = "it cannot be told from another file: " + LastSystemError();
    return tail;
  }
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
    if (!SeekTo(file.Get(), start)) {
      tail.why = "it cannot be positioned: " + LastSystemError();
      return tail;
    }
    uint32_t have = 0;
    while (have < want) {
      uint32_t got = 0;
      if (!ReadSome(file.Get(), buffer.data() + have, want - have, &got, &error)) {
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
  if (tail.cut) {
    std::string word;
    if (!WordAtTheCut(file.Get(), from, &word, &tail.why)) return tail;
    bytes.insert(0, word);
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

}  // namespace zn::zninfo
