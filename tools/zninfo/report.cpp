// report.cpp - one report to attach to a support case: headline, JSON, text.

#include "zninfo/report.h"

#include <stdio.h>

#include "log/log_file.h"
#include "zninfo/known_keys.h"

namespace zn::zninfo {
namespace {

// Assembles a support report in two forms, one JSON object and one text, from parts gathered
// beforehand. SystemSection, LogFilesSection and LogTailSection each fill a Section with both
// forms at once; BuildReportJson and BuildReportText then join the sections with the headline and
// the notices. Both take the headline's sentences from HeadlineLines, so the two forms agree.
// JsonSafeText makes strings fit for the JSON form, while the text form keeps the bytes as given.
std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

const char* HolderName(Holder holder) {
  switch (holder) {
    case Holder::kNone:
      return "none";
    case Holder::kProcess:
      return "process";
    case Holder::kUnknown:
      return "unknown";
  }
  return "unknown";
}

std::string Row(const std::string& label, const std::string& value) {
  char start[40];
  snprintf(start, sizeof(start), "  %-18s ", label.c_str());
  return start + value + "\n";
}

}  // namespace

// Length in bytes of the valid UTF-8 sequence at `i`, or 0 if none starts there; `i` must be
// inside the text, since the lead is read before the size is checked.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  // Tested before the loop, which would otherwise read past the end on a sequence that is cut
  // short.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing above U+10FFFF.
  if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) > 0x9F) ||
      (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) > 0x8F))
    return 0;
  return length;
}

// Valid sequences are copied and any other byte is spelled as four characters, so the bytes 61 FF
// 62 become a\xFFb. A text that already held \xFF in letters comes out the same, so the original
// cannot be recovered with certainty.
std::string JsonSafeText(const std::string& text) {
  std::string safe;
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      char code[8];
      snprintf(code, sizeof(code), "\\x%02X", static_cast<unsigned char>(text[i]));
      safe += code;
      ++i;
    } else {
      safe.append(text, i, length);
      i += length;
    }
  }
  return safe;
}

// 1023 gives "1023 bytes", 1536 gives "1.5 KiB" and 1048576, which is 1024.0 KiB, gives "1.0 MiB".
// MiB is the largest unit.
std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return Plural(static_cast<size_t>(bytes), "byte", "bytes");
  char text[32];
  const double kib = static_cast<double>(bytes) / 1024.0;
  if (kib < 1024.0)
    snprintf(text, sizeof(text), "%.1f KiB", kib);
  else
    snprintf(text, sizeof(text), "%.1f MiB", kib / 1024.0);
  return text;
}

// BuildReportText takes titles by position: 0 is the headline, 1 to 6 are the sections and 7 the
// notices. A section added or moved here needs the same change there.
const std::vector<SectionName>& ReportSections() {
  static const std::vector<SectionName> kSections = {
      {"headline", "Headline"},      {"status", "Status"},
      {"check", "Settings check"},   {"gpu", "GPU"},
      {"system", "System"},          {"logFiles", "Log files"},
      {"logTail", "End of the log"}, {"notices", "Library notices"},
  };
  return kSections;
}

// Gives three or four lines in a fixed order: logging, settings file, a refused zn_index if there
// is one, log file. The flag beside each text marks it as a warning.
std::vector<HeadlineLine> HeadlineLines(const HeadlineFacts& f) {
  std::vector<HeadlineLine> lines;
  const std::string level = TraceLevelName(f.traceLevel);
  // The level is tested before the console: below 1 the destination does not matter.
  if (f.traceLevel < 1)
    lines.push_back({"Logging is off (" + level + "): only forced lines are written", true});
  else if (f.console)
    lines.push_back(
        {"Logging is on (" + level + "), to a console window: the log file gets no lines", true});
  else
    lines.push_back({"Logging is on (" + level + "): lines go to " + f.logFile, false});

  // A state other than read or absent is itself the rest of the sentence, so it must read well
  // after "present but".
  if (f.settingsState == "read")
    lines.push_back(
        {"Settings file read, " + (f.settingsWarnings == 0
                                       ? std::string("no warnings")
                                       : Plural(f.settingsWarnings, "warning", "warnings") +
                                             " (see the settings check)"),
         f.settingsWarnings != 0});
  else if (f.settingsState == "absent")
    lines.push_back({"No settings file (" + f.settingsFile + "): every setting is off", true});
  else
    lines.push_back({"Settings file present but " + f.settingsState, true});

  if (!f.indexRefusal.empty())
    lines.push_back(
        {"zn_index is refused (" + f.indexRefusal + "): the log goes to gpu-.txt", true});

  // The holder is looked at only for a file that exists; kUnknown is worded as a failure to open
  // it, with the reason from logFileHeldWhy.
  if (!f.logFileExists)
    lines.push_back({"No log file yet", false});
  else if (f.logFileHolder == Holder::kProcess)
    lines.push_back(
        {"The log file is held by another process: a process started now with this "
         "zn_index logs nothing",
         true});
  else if (f.logFileHolder == Holder::kUnknown)
    lines.push_back({"The log file cannot be opened for writing: " + f.logFileHeldWhy, true});
  else
    lines.push_back({"No other process holds the log file", false});
  return lines;
}

ReportJson BuildReportJson(const ReportParts& parts) {
  const HeadlineFacts& f = parts.headline;
  ReportJson headline = ReportJson::object();
  headline["generated"] = f.generated;
  headline["logging"] = f.traceLevel >= 1;
  headline["traceLevel"] = f.traceLevel;
  // Null below level 1, so the member is still present but names no destination while logging is
  // off.
  headline["logTo"] = f.traceLevel < 1 ? ReportJson() : ReportJson(f.console ? "console" : "file");
  headline["logFile"] = JsonSafeText(f.logFile);
  headline["settingsFile"] = {{"path", JsonSafeText(f.settingsFile)},
                              {"state", JsonSafeText(f.settingsState)},
                              {"warningCount", f.settingsWarnings}};
  // Null says there is no log file; "none" says there is one and no process holds it.
  headline["logFileHolder"] =
      f.logFileExists ? ReportJson(HolderName(f.logFileHolder)) : ReportJson();
  ReportJson lines = ReportJson::array();
  for (const HeadlineLine& line : HeadlineLines(f))
    lines.push_back({{"text", JsonSafeText(line.text)}, {"warning", line.warning}});
  headline["lines"] = lines;

  ReportJson report = ReportJson::object();
  report["headline"] = headline;
  // The sections go in unchanged: their builders have to pass doubtful strings through
  // JsonSafeText before this point.
  report["status"] = parts.status.json;
  report["check"] = parts.check.json;
  report["gpu"] = parts.gpu.json;
  report["system"] = parts.system.json;
  report["logFiles"] = parts.logFiles.json;
  report["logTail"] = parts.logTail.json;
  ReportJson notices = ReportJson::array();
  for (const std::string& notice : parts.notices) notices.push_back(JsonSafeText(notice));
  report["notices"] = notices;
  return report;
}

std::string BuildReportText(const ReportParts& parts) {
  std::string t = "znutils support report, " + parts.headline.generated + "\n\n";
  for (const HeadlineLine& line : HeadlineLines(parts.headline))
    t += (line.warning ? "  ! " : "    ") + line.text + "\n";
  // The order must follow entries 1 to 6 of ReportSections, since the loop pairs the two by index
  // and would otherwise put a wrong title over a section.
  const Section* sections[] = {&parts.status, &parts.check,    &parts.gpu,
                               &parts.system, &parts.logFiles, &parts.logTail};
  for (size_t i = 0; i < 6; ++i) {
    t += "\n== " + std::string(ReportSections()[i + 1].title) + " ==\n\n" + sections[i]->text;
    // Ends an unfinished last line, so that the newline in front of the next title makes a blank
    // line.
    if (!sections[i]->text.empty() && sections[i]->text.back() != '\n') t += "\n";
  }
  t += "\n== " + std::string(ReportSections()[7].title) + " ==\n\n";
  if (parts.notices.empty()) t += "  none\n";
  for (const std::string& notice : parts.notices) t += "  " + notice + "\n";
  return t;
}

Section SystemSection(const SystemFacts& s) {
  Section section;
  ReportJson& j = section.json;
  j["summary"] = JsonSafeText(SystemSummary(s));
  j["family"] = s.family;
  if (s.family == "Windows") {
    // Null if the version could not be had, so that unset numbers are not taken for a version.
    j["windows"] = s.versionKnown ? ReportJson{{"name", s.commonName},
                                               {"major", s.major},
                                               {"minor", s.minor},
                                               {"build", s.build},
                                               {"server", s.server}}
                                  : ReportJson();
    // An empty version stands for no Wine, and the host is then left out with it.
    j["wine"] = s.wineVersion.empty()
                    ? ReportJson()
                    : ReportJson{{"version", s.wineVersion}, {"host", JsonSafeText(s.wineHost)}};
  } else {
    j["kernel"] = JsonSafeText(s.kernel);
    j["distribution"] = JsonSafeText(s.distribution);
  }
  section.text = Row("system", SystemSummary(s));
  if (s.family != "Windows") section.text += Row("kernel", s.kernel);
  return section;
}

Section LogFilesSection(const std::string& folder, bool listed, const std::string& why,
                        const std::vector<LogFileInfo>& files, const std::string& currentName) {
  Section section;
  ReportJson& j = section.json;
  j["folder"] = JsonSafeText(folder);
  j["listed"] = listed;
  j["error"] = listed ? ReportJson() : ReportJson(JsonSafeText(why));
  j["sizeLimit"] = log::kSizeLimit;
  ReportJson list = ReportJson::array();
  std::string& t = section.text;
  t = "Log folder " + folder + "\n";
  if (!listed)
    t += "  cannot be listed: " + why + "\n";
  else if (files.empty())
    t += "  no log files\n";
  // One pass fills both forms, so the files have the same order in each.
  for (const LogFileInfo& f : files) {
    const char* held = f.holder == Holder::kNone      ? "free"
                       : f.holder == Holder::kProcess ? "HELD by a process"
                                                      : "cannot be opened";
    list.push_back(
        {{"name", JsonSafeText(f.name)},
         {"index", JsonSafeText(f.index)},
         {"path", JsonSafeText(f.path)},
         {"current", f.name == currentName},
         {"size", f.size},
         {"lastWrite", f.timeKnown ? ReportJson(UtcText(f.lastWrite)) : ReportJson()},
         {"holder", HolderName(f.holder)},
         {"holderError",
          f.holder == Holder::kUnknown ? ReportJson(JsonSafeText(f.heldWhy)) : ReportJson()},
         {"emptiedAtNextStart", f.emptiedAtNextStart}});
    char size[32];
    // Right-aligned in 12 columns: "1.5 KiB" gets five spaces in front, so sizes of different
    // length take the same width.
    snprintf(size, sizeof(size), "%12s", SizeText(f.size).c_str());
    t += "  " + std::string(f.name == currentName ? "* " : "  ") + f.name + "  " + size + "  " +
         (f.timeKnown ? UtcText(f.lastWrite) : std::string("time unknown")) + "  " + held +
         (f.holder == Holder::kUnknown ? " (" + f.heldWhy + ")" : std::string()) +
         (f.emptiedAtNextStart ? "  emptied at the next start (above 1 MiB)" : "") + "\n";
  }
  if (!files.empty()) t += "  (* the current instance's file)\n";
  j["files"] = list;
  return section;
}

Section LogTailSection(const std::string& path, bool exists, const std::string& why,
                       const std::vector<std::string>& lines, size_t asked) {
  Section section;
  ReportJson& j = section.json;
  j["file"] = JsonSafeText(path);
  j["exists"] = exists;
  j["error"] = why.empty() ? ReportJson() : ReportJson(JsonSafeText(why));
  // The number asked for, which may be more than the lines at hand: with 200 asked and 35 given,
  // the heading says "Last 35 lines".
  j["linesAsked"] = asked;
  ReportJson list = ReportJson::array();
  for (const std::string& line : lines) list.push_back(JsonSafeText(line));
  j["lines"] = list;
  std::string& t = section.text;
  t = "Last " + std::to_string(lines.size()) + " lines of " + path + "\n";
  if (!exists) t = path + ": no log file yet\n";
  // Comes last so that a read error replaces either heading above, even if `exists` is false.
  if (!why.empty()) t = path + ": cannot be read: " + why + "\n";
  for (const std::string& line : lines) t += "  " + line + "\n";
  return section;
}

}  // namespace zn::zninfo
