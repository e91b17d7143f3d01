// fuzz_settings_check.cpp - what "zninfo check", the status, fix and set work out from
// a settings file, over arbitrary bytes.
//
// The bytes go through the library's parser and zninfo's analysis (state,
// UTF-16 detection, line check) into zninfo's JSON, which must always parse,
// and every text in it must give back exactly the bytes it came from.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "zninfo/output/json_text.h"
#include "zninfo/settings/known_keys.h"
#include "zninfo/settings/settings_edit.h"
#include "zninfo/settings/settings_fix.h"
#include "zninfo/settings/settings_state.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

}  // namespace

// What "zninfo fix" and "zninfo set" of a trace key make of the bytes: a
// fixed file is one the library reads, with nothing about its encoding left
// to fix, and a trace key set leaves no other trace key to outrank it.
void CheckEdits(const std::string& bytes) {
  using namespace zn::zninfo;
  const Edit fixed = FixEncoding(bytes);
  if (fixed.status == EditStatus::kChanged) {
    const SettingsAnalysis after = AnalyzeSettingsBytes(fixed.bytes);
    Check(after.state == SettingsState::kRead, "a fixed file is not read");
    Check(fixed.bytes.compare(0, 3, "\xEF\xBB\xBF") != 0, "a fixed file keeps its mark");
    Check(FixEncoding(fixed.bytes).status == EditStatus::kUnchanged, "a fixed file needs a fix");
  }
  const Edit set = SetSetting(bytes, "gpu.info", "", false, "\n");
  if (set.status != EditStatus::kChanged) return;
  const CheckReport check = CheckSettings(set.bytes);
  Check(check.outcome.traceLevel == 1, "a set trace key is outranked");
  for (const LineReport& line : check.lines)
    for (const Warning& warning : line.warnings)
      Check(warning.code != "trace-levels", "a set trace key leaves another one");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zn::zninfo::Json;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckEdits(bytes);
  const zn::zninfo::SettingsAnalysis analysis = zn::zninfo::AnalyzeSettingsBytes(bytes);
  Json report = {{"file", bytes}};
  zn::zninfo::AddSettingsJson(analysis, true, &report);
  const int status = zn::zninfo::ExitStatusOf(analysis);
  Check(status >= 0 && status <= 2, "exit status out of range");

  const std::string text = zn::zninfo::DumpJson(report);
  const Json parsed = Json::parse(text, nullptr, false);
  Check(!parsed.is_discarded(), "the JSON does not parse");
  Check(zn::zninfo::RecoverBytes(parsed["file"].get<std::string>()) == bytes,
        "the escaped bytes do not come back");
  if (analysis.state != zn::zninfo::SettingsState::kRead) return 0;
  Check(parsed["lines"].size() == analysis.check.lines.size(), "lines lost");
  for (size_t i = 0; i < analysis.check.lines.size(); ++i)
    Check(zn::zninfo::RecoverBytes(parsed["lines"][i]["text"].get<std::string>()) ==
              analysis.check.lines[i].text,
          "a line's text does not come back");
  return 0;
}
