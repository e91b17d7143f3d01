// log_folder.cpp - the log files of the log folder and what is known of each.

#include "zninfo/logs/log_folder.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <type_traits>
#include <vector>

#include "paths/log_file_name.h"
#include "zninfo/host/files.h"

namespace zn::zninfo {
namespace {

using paths::kLogFileNamePrefix;
using paths::kLogFileNameSuffix;

// Days since 1970-01-01 to a civil date, for any date of the proleptic
// Gregorian calendar.
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  // Moves day 0 to 1 March of year 0, so that each counted year runs from March to February and a
  // leap day falls at its end. Day 0 of 1970 becomes 719468: era 4, day 135080 of it, year 369,
  // day 306, shifted month 10, which comes out as 1970-01-01.
  days += 719468;
  // An era is 400 years, 146097 days. Division truncates toward zero, so a negative count is
  // lowered first to round down, which keeps dayOfEra within 0 to 146096.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Counts months from March as 0; each five months from there span 153 days. January and February
  // are 10 and 11, and belong to the next calendar year.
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
      // A high unit followed by a low one is a valid pair and is stepped over whole, so only
      // unpaired halves are replaced: D83D DE00 stays, D83D alone becomes FFFD.
      if (high && i + 1 < native.size() && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
        ++i;
      else if (high || low)
        native[i] = static_cast<std::decay_t<decltype(native[0])>>(0xFFFD);
    }
  }
  try {
    *utf8 = std::filesystem::path(native).u8string();
  } catch (const std::exception&) {
    // An empty name fails LogFileIndex, so ListLogFiles passes over such an entry.
    utf8->clear();
  }
  return false;
}

}  // namespace

LogPlace CheckLogPlace(const std::string& makerFolder, const std::string& logFolder,
                       const std::string& file) {
  LogPlace place;
  // Each check below runs from the outermost folder inwards and returns at the first obstacle, so
  // `problem` names the one to clear first.
  const auto refuse = [&place](const std::string& problem, const FileError* error) {
    place.writable = false;
    place.problem = problem;
    if (error != nullptr) place.why = error->text;
    return place;
  };
  if (makerFolder.empty())
    return refuse("the maker folder's path does not fit in 1023 characters", nullptr);
  if (!platform::PathExists(makerFolder.c_str()))
    return refuse(
        "the maker folder " + makerFolder + " does not exist, and the library never makes it",
        nullptr);
  FileError error;
  // With no log folder there can be no file in it, so the answer rests on the maker folder alone.
  if (!platform::PathExists(logFolder.c_str())) {
    if (!MayWrite(makerFolder.c_str(), &error))
      return refuse("the log folder cannot be made in " + makerFolder, &error);
    return place;
  }
  if (!platform::PathExists(file.c_str())) {
    if (!MayWrite(logFolder.c_str(), &error))
      return refuse("the log file cannot be made in " + logFolder, &error);
    return place;
  }
  if (!MayWrite(file.c_str(), &error))
    return refuse("the log file " + file + " cannot be written", &error);
  return place;
}

bool LogFileIndex(const std::string& name, std::string* index) {
  const size_t prefix = sizeof(kLogFileNamePrefix) - 1, suffix = sizeof(kLogFileNameSuffix) - 1;
  // The length test keeps prefix and suffix from sharing characters and the subtraction below from
  // wrapping around. "gpu-.txt" just passes, with an empty index.
  if (name.size() < prefix + suffix || name.compare(0, prefix, kLogFileNamePrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kLogFileNameSuffix) != 0)
    return false;
  *index = name.substr(prefix, name.size() - prefix - suffix);
  return true;
}

bool ListLogFiles(const std::string& folder, std::vector<LogFileInfo>* files, std::string* why) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entry(fs::u8path(folder), error);
  // An error while stepping ends the loop and is still in `error` afterwards, where it turns the
  // result to false; entries already added stay in `files`, unsorted.
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    LogFileInfo info;
    // Kept apart from `error`, so that trouble with one file does not end the listing.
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
    // Must come right after last_write_time: the next call given `ignored` would overwrite its
    // result.
    info.timeKnown = !ignored;
    if (info.timeKnown) info.lastWrite = SecondsSince1970(written);
    info.access = ProbeLogFile(info.path, &info.accessWhy);
    info.emptiedAtNextStart = info.size > paths::kLogFileSizeLimit;
    files->push_back(std::move(info));
  }
  if (error) {
    *why = error.message();
    return false;
  }
  // Names compare as text, not by number: "gpu-10.txt" comes before "gpu-7.txt".
  std::sort(files->begin(), files->end(),
            [](const LogFileInfo& a, const LogFileInfo& b) { return a.name < b.name; });
  return true;
}

std::string UtcText(int64_t secondsSince1970) {
  // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, shown as 1969-12-31
  // 23:59:59 UTC.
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

}  // namespace zn::zninfo
