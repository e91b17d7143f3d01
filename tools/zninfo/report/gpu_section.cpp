// gpu_section.cpp - the context's profile and extensions in the GPU section.

#include "zninfo/report/gpu_section.h"

#include "zninfo/report/report.h"

namespace zn::zninfo {

// `count` is a number with a `list` when the texts came from a context, and null with a `why` when
// they were given. Readers tell the two cases apart by the type of `count`, so it must be written
// in both. An empty profile becomes null.
void AddContextDetails(const DriverTexts& texts, bool fromContext, Json* gpu) {
  if (!fromContext) {
    (*gpu)["profile"] = nullptr;
    (*gpu)["extensions"] = {{"count", nullptr},
                            {"why", "the texts were given, not read from a context"}};
    return;
  }
  // Starts as an array so that a context with no extensions gives [] and not null.
  Json list = Json::array();
  for (const std::string& name : texts.extensions) list.push_back(name);
  (*gpu)["profile"] = texts.profile.empty() ? Json(nullptr) : Json(texts.profile);
  (*gpu)["extensions"] = {{"count", texts.extensions.size()}, {"list", list}};
  // A `why` can thus stand beside a number; ContextDetailsText then shows it after the count.
  if (!texts.detailsWhy.empty()) (*gpu)["extensions"]["why"] = texts.detailsWhy;
}

std::string ContextDetailsText(const Json& gpu) {
  // A section that AddContextDetails has not filled gives no text at all.
  if (!gpu.contains("extensions")) return {};
  const Json& extensions = gpu["extensions"];
  std::string t = "\nThe context\n";
  t += Row("profile", gpu["profile"].is_string() ? Visible(StringMember(gpu, "profile"))
                                                 : std::string("not known"));
  // Tested before get<size_t>() below, which throws on null.
  if (!extensions["count"].is_number())
    return t + Row("extensions", "not known: " + StringMember(extensions, "why"));
  t += Row("extensions",
           std::to_string(extensions["count"].get<size_t>()) +
               (extensions.contains("why") ? " (" + Visible(StringMember(extensions, "why")) + ")"
                                           : " (every one in the JSON: zninfo --json gpu)"));
  return t;
}

}  // namespace zn::zninfo
