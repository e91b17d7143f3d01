// settings_state.cpp - what the library makes of its settings file.

#include "zninfo/settings/settings_state.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "settings/settings_file.h"
#include "zninfo/host/files.h"
#include "zninfo/host/host.h"
#include "zninfo/settings/known_keys.h"

namespace zn::zninfo {
namespace {}  // namespace

// Notepad's "Unicode" and the ">" of Windows PowerShell 5 write UTF-16. With
// a byte-order mark it is certain; without one, text of Latin letters has a
// zero byte in every pair, always on the same side.
Utf16Kind DetectUtf16(const std::string& bytes, bool* byteOrderMark) {
  *byteOrderMark = false;
  // The tests below read the first two bytes, and the share of matching pairs means nothing
  // without at least one pair.
  if (bytes.size() < 2) return Utf16Kind::kNone;
  const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // A mark settles the matter before any counting. The flag set here is what makes FixEncoding
  // skip two bytes when it converts.
  if (at(0) == 0xFF && at(1) == 0xFE) return *byteOrderMark = true, Utf16Kind::kLittleEndian;
  if (at(0) == 0xFE && at(1) == 0xFF) return *byteOrderMark = true, Utf16Kind::kBigEndian;
  // At most the first 512 bytes are looked at, and an odd last byte belongs to no pair.
  const size_t pairs = std::min<size_t>(bytes.size() / 2, 256);
  size_t little = 0, big = 0;
  for (size_t i = 0; i < pairs; ++i) {
    // A pair counts for one side only if exactly one of its bytes is zero, so 00 00 and two
    // non-zero bytes count for neither but still weigh in the total.
    little += at(2 * i) != 0 && at(2 * i + 1) == 0;
    big += at(2 * i) == 0 && at(2 * i + 1) != 0;
  }
  // Most pairs, the first among them: a NUL somewhere in an 8-bit file is
  // not enough.
  if (little * 4 >= pairs * 3 && at(0) != 0 && at(1) == 0) return Utf16Kind::kLittleEndian;
  // Three quarters without fractions: of 10 pairs, 8 are enough (32 >= 30) and 7 are not (28 <
  // 30).
  if (big * 4 >= pairs * 3 && at(0) == 0 && at(1) != 0) return Utf16Kind::kBigEndian;
  return Utf16Kind::kNone;
}

namespace {

// Sets state, reason and text together so that they cannot disagree. Path and size are left to the
// caller.
void NotRead(SettingsAnalysis* a, NotReadReason reason, std::string why) {
  a->state = SettingsState::kNotRead;
  a->reason = reason;
  a->why = std::move(why);
}

// Takes a 64-bit size because InspectSettingsFile also calls it with the size of a file whose
// bytes it has not loaded.
std::string TooLarge(uint64_t size) {
  return "it is " + std::to_string(size) +
         " bytes long, and the library ignores a settings file larger than " +
         std::to_string(settings::kMaxSettingsFileSize) + " bytes";
}

// What the library finds at a name that opens no file of its own (it never
// waits on one, nor reads one); null for a file, a folder, or nothing.
const char* KindOfSpecialFile(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::fifo:
      return "a FIFO";
    case std::filesystem::file_type::socket:
      return "a socket";
    case std::filesystem::file_type::character:
      return "a character device";
    case std::filesystem::file_type::block:
      return "a block device";
    default:
      return nullptr;
  }
}

std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Starting from an explicit array makes a list without warnings come out as [] and not as null.
Json WarningsJson(const std::vector<Warning>& warnings) {
  Json list = Json::array();
  for (const Warning& warning : warnings)
    list.push_back(Json{{"code", warning.code}, {"message", warning.message}});
  return list;
}

}  // namespace

// The order decides which reason is given: a UTF-16 file over the limit is reported as too large,
// not as UTF-16. The path stays unset, since bytes alone have none.
SettingsAnalysis AnalyzeSettingsBytes(const std::string& bytes) {
  SettingsAnalysis a;
  a.sizeKnown = true;
  a.size = bytes.size();
  if (bytes.size() > settings::kMaxSettingsFileSize) {
    NotRead(&a, NotReadReason::kTooLarge, TooLarge(bytes.size()));
    return a;
  }
  a.utf16 = DetectUtf16(bytes, &a.utf16ByteOrderMark);
  if (a.utf16 != Utf16Kind::kNone) {
    NotRead(&a, NotReadReason::kUtf16,
            std::string("it is saved as UTF-16 (") +
                (a.utf16 == Utf16Kind::kLittleEndian ? "little" : "big") + "-endian, " +
                (a.utf16ByteOrderMark ? "with" : "without") +
                " a byte-order mark), which the library cannot read; \"zninfo fix\" saves it as "
                "UTF-8");
    return a;
  }
  a.state = SettingsState::kRead;
  // The check is filled in only on this way out, so code that uses it has to look at the state
  // first.
  a.check = CheckSettings(bytes);
  return a;
}

SettingsAnalysis InspectSettingsFile(const std::string& path) {
  SettingsAnalysis a;
  a.path = path;
  std::error_code error;
  const std::filesystem::path file = std::filesystem::u8path(path);
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
  if (error && error != std::errc::no_such_file_or_directory &&
      error != std::errc::not_a_directory) {
    NotRead(&a, NotReadReason::kUnreadable, "it cannot be read: " + error.message());
    return a;
  }
  if (error || !std::filesystem::exists(status)) return a;  // absent
  const std::filesystem::file_status target = std::filesystem::status(file, error);
  if (std::filesystem::is_directory(target)) {
    NotRead(&a, NotReadReason::kFolder, "it is a folder, not a file");
    return a;
  }
  if (const char* kind = KindOfSpecialFile(target.type())) {
    NotRead(&a, NotReadReason::kNotAFile, std::string("it is ") + kind + ", not a file");
    return a;
  }

  // As the library reads it: one open, its size, one read. Closed on every
  // way out, the exception of an allocation that fails included.
  const platform::ScopedFile handle(platform::OpenForReading(path.c_str()));
  if (!handle.IsValid()) {
    NotRead(&a, NotReadReason::kUnreadable, "it cannot be read: " + LastSystemError());
    return a;
  }
  uint64_t size = 0;
  if (!platform::FileSizeOf(handle.Get(), &size)) {
    NotRead(&a, NotReadReason::kUnreadable, "its size cannot be read: " + LastSystemError());
    return a;
  }
  if (size > settings::kMaxSettingsFileSize) {
    a.sizeKnown = true;
    a.size = size;
    NotRead(&a, NotReadReason::kTooLarge, TooLarge(size));
    return a;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  const bool read = bytes.empty() || platform::ReadBytes(handle.Get(), bytes.data(),
                                                         static_cast<uint32_t>(bytes.size()));
  if (!read) {
    NotRead(&a, NotReadReason::kUnreadable, "it cannot be read: " + LastSystemError());
    return a;
  }
  SettingsAnalysis analysis = AnalyzeSettingsBytes(bytes);
  analysis.path = path;
  return analysis;
}

// An absent file is a success, as having no settings is a normal state; a file that is there but
// gives the library nothing is a failure.
int ExitStatusOf(const SettingsAnalysis& a) {
  switch (a.state) {
    case SettingsState::kAbsent:
      return kExitOk;
    case SettingsState::kRead:
      return a.check.WarningCount() == 0 ? kExitOk : kExitWarnings;
    case SettingsState::kNotRead:
      return kExitFailed;
  }
  return kExitFailed;
}

// These words are also read back: SettingsStateText compares them with "absent" and "not-read", so
// a change here has to be made there too.
const char* StateName(SettingsState state) {
  switch (state) {
    case SettingsState::kAbsent:
      return "absent";
    case SettingsState::kRead:
      return "read";
    case SettingsState::kNotRead:
      return "not-read";
  }
  return "?";
}

const char* ReasonName(NotReadReason reason) {
  switch (reason) {
    case NotReadReason::kNone:
      return "";
    case NotReadReason::kFolder:
      return "folder";
    case NotReadReason::kNotAFile:
      return "not-a-file";
    case NotReadReason::kUnreadable:
      return "unreadable";
    case NotReadReason::kTooLarge:
      return "too-large";
    case NotReadReason::kUtf16:
      return "utf-16";
  }
  return "?";
}

// Without `lines` only the summary fields are written; warnings, lines and outcome need both the
// flag and a file that was read.
void AddSettingsJson(const SettingsAnalysis& a, bool lines, Json* out) {
  Json& j = *out;
  j["state"] = StateName(a.state);
  j["reason"] = a.reason == NotReadReason::kNone ? Json(nullptr) : Json(ReasonName(a.reason));
  j["why"] = a.why.empty() ? Json(nullptr) : Json(a.why);
  // The member is left out, not set to 0, when the size was never learned, for example because the
  // open failed. SettingsStateText tests for it.
  if (a.sizeKnown) j["size"] = a.size;
  j["warningCount"] = a.state == SettingsState::kRead ? a.check.WarningCount() : 0;
  if (!lines || a.state != SettingsState::kRead) return;

  j["warnings"] = WarningsJson(a.check.fileWarnings);
  Json list = Json::array();
  for (const LineReport& line : a.check.lines) {
    Json l = {{"line", line.number}, {"text", line.text}, {"kind", LineKindName(line.kind)}};
    // Only lines that set something get these two members, so a reader of the JSON must not expect
    // them on other kinds.
    if (line.kind == settings::LineKind::kKeyOnly || line.kind == settings::LineKind::kKeyValue) {
      l["key"] = line.key;
      l["value"] = line.value;
    }
    l["effect"] = line.effect;
    l["warnings"] = WarningsJson(line.warnings);
    list.push_back(std::move(l));
  }
  j["lines"] = std::move(list);
  const SettingsOutcome& o = a.check.outcome;
  j["outcome"] = {{"traceLevel", o.traceLevel}, {"traceLevelName", TraceLevelName(o.traceLevel)},
                  {"console", o.console},       {"fps", o.fps},
                  {"gpuVersion", o.gpuVersion}, {"disableFenceSync", o.disableFenceSync}};
}

// Works from the JSON that AddSettingsJson fills, not from the analysis, and needs only its
// summary fields. For "not-read" the "why" member must be a string, as get would throw on null;
// each NotRead call above supplies a text.
std::string SettingsStateText(const Json& f) {
  const std::string state = f.value("state", "");
  if (state == "absent") return "not found: every setting is off";
  const std::string size =
      f.contains("size") ? std::to_string(f["size"].get<uint64_t>()) + " bytes" : "size unknown";
  if (state == "not-read")
    return "found, but the library reads nothing from it: " + f["why"].get<std::string>();
  // The typed zero makes value() return a size_t, and it stands in when the member is missing.
  // With 1 warning the text ends in "1 warning" and "explains it", with 2 in "2 warnings" and
  // "explains them".
  const size_t warnings = f.value("warningCount", size_t{0});
  return "read, " + size + ", " +
         (warnings == 0 ? std::string("no warnings")
                        : Plural(warnings, "warning", "warnings") + " (\"zninfo check\" explains " +
                              (warnings == 1 ? "it" : "them") + ")");
}

}  // namespace zn::zninfo
