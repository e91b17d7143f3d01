// gpu_section.h - the GPU section's members for what the context told beside
// its three texts (machine/gl_details.h): its profile and its extensions.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_GPU_SECTION_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_GPU_SECTION_H

#include <string>

#include "zninfo/machine/gl_context.h"
#include "zninfo/output/output.h"

namespace zn::zninfo {

// The GPU section's members "profile" and "extensions" ({"count", "list"});
// `fromContext` false when the texts were given rather than read.
void AddContextDetails(const DriverTexts& texts, bool fromContext, Json* gpu);
std::string ContextDetailsText(const Json& gpu);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_GPU_SECTION_H
