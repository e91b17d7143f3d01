// report_html_fields.cpp - texts and fields as the report page shows them:
// every text escaped, any JSON value as a table or a list, the rows and
// badges that the sections are made of.

#include "zninfo/report/report_html.h"

#include <stdio.h>

#include "zninfo/output/json_text.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// Bytes that are not UTF-8 come out of EscapeBytes as U+F780..U+F7FF
// (EF 9E 80 to EF 9F BF), which the page shows as \xNN.
bool EscapedByteAt(const std::string& text, size_t i, unsigned char* byte) {
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xEF) return false;
  const unsigned char second = static_cast<unsigned char>(text[i + 1]);
  const unsigned char third = static_cast<unsigned char>(text[i + 2]);
  if ((second != 0x9E && second != 0x9F) || (third & 0xC0) != 0x80) return false;
  *byte = static_cast<unsigned char>(0x80 + ((second - 0x9E) << 6) + (third & 0x3F));
  return true;
}

std::string Hex(unsigned char byte) {
  char code[8];
  snprintf(code, sizeof(code), "\\x%02X", byte);
  return code;
}

}  // namespace

std::string Html(const std::string& raw) {
  const std::string text = EscapeBytes(raw);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char byte = 0;
    if (EscapedByteAt(text, i, &byte)) {
      out += Hex(byte);
      i += 2;
    } else if (text.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      // A byte-order mark shows nothing: spelled as the text spells it.
      out += "\\xEF\\xBB\\xBF";
      i += 2;
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += Hex(c);
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

// "makerFolder" reads as "maker folder".
std::string Words(const std::string& key) {
  std::string words;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool upper = c >= 'A' && c <= 'Z';
    const bool nextLower = i + 1 < key.size() && key[i + 1] >= 'a' && key[i + 1] <= 'z';
    const bool previousLower = i > 0 && key[i - 1] >= 'a' && key[i - 1] <= 'z';
    if (upper && i > 0 && (previousLower || nextLower)) {
      words += ' ';
      words += nextLower ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      words += c;
    }
  }
  return words;
}

// A field that is worth a marker: a warning count above zero, a refusal, a
// reason or an error that is there, a file that another process holds.
bool IsWarningField(const std::string& key, const Json& value) {
  static const char* const kNames[] = {"refusal",
                                       "error",
                                       "why",
                                       "openProblem",
                                       "accessProblem",
                                       "noticesMissed",
                                       "heldByAnotherProcess"};
  bool named = key.find("arning") != std::string::npos;
  for (const char* name : kNames) named = named || key == name;
  if (!named || value.is_null()) return false;
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get<std::string>().empty();
  if (value.is_array()) return !value.empty();
  return value.is_boolean() && value.get<bool>();
}

}  // namespace

std::string Scalar(const Json& value) {
  if (value.is_null()) return "<span class=\"null\">none</span>";
  if (value.is_string()) return Html(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  return Html(value.dump());
}

namespace {

std::string KeyValueTable(const Json& object, size_t* warnings) {
  std::string html = "<table class=\"kv\">";
  for (const auto& [key, value] : object.items()) {
    const bool warn = IsWarningField(key, value);
    if (warn) ++*warnings;
    html += std::string(warn ? "<tr class=\"warn\">" : "<tr>") + "<th>" + Html(Words(key)) +
            "</th><td>" + (warn ? "<span class=\"badge\">warning</span>" : "") +
            Generic(value, warnings) + "</td></tr>";
  }
  return html + "</table>";
}

}  // namespace

std::string Generic(const Json& value, size_t* warnings) {
  if (value.is_object()) return value.empty() ? Scalar(nullptr) : KeyValueTable(value, warnings);
  if (value.is_array()) {
    if (value.empty()) return "<span class=\"null\">none</span>";
    std::string html = "<ul>";
    for (const Json& item : value) html += "<li>" + Generic(item, warnings) + "</li>";
    return html + "</ul>";
  }
  return Scalar(value);
}

std::string WarningDivs(const Json& list, size_t* warnings) {
  std::string html;
  if (!list.is_array()) return html;
  for (const Json& warning : list) {
    ++*warnings;
    const std::string message = warning.is_object()   ? StringMember(warning, "message")
                                : warning.is_string() ? warning.get<std::string>()
                                                      : "";
    html += "<div class=\"warn\"><span class=\"badge\">warning</span>" + Html(message) + "</div>";
  }
  return html;
}

// One row of a summary table, marked when it needs attention.
std::string SummaryRow(const std::string& label, const std::string& valueHtml, bool warn,
                       size_t* warnings) {
  if (warn) ++*warnings;
  return std::string(warn ? "<tr class=\"warn\">" : "<tr>") + "<th>" + Html(label) + "</th><td>" +
         (warn ? "<span class=\"badge\">warning</span>" : "") + valueHtml + "</td></tr>";
}

// Every field, folded away under the summary.
std::string AllFields(const Json& section) {
  size_t ignored = 0;
  return "<details><summary>Every field</summary>" + Generic(section, &ignored) + "</details>";
}

const Json& Member(const Json& object, const char* key) {
  static const Json kNothing = Json::object();
  if (!object.is_object()) return kNothing;
  const auto found = object.find(key);
  return found != object.end() ? *found : kNothing;
}

std::string OnOff(const Json& object, const char* key) {
  return object.value(key, false) ? "on" : "off";
}

// What the system cannot say: neither a warning nor all clear.
std::string UnknownBadge() { return "<span class=\"badge unknown\">unknown</span>"; }

}  // namespace zn::zninfo
