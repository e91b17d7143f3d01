// machine_report.h - the machine's facts (machine_facts.h) as parts of the
// status and of the report: JSON, text and the page's sections.
//
// The status carries them as "libraryFile", "adapters", "displays" and
// "machine"; the report moves them into sections of their own ("library",
// "adapters", "displays", and the "system" section for the processor,
// memory and language), so that each fact appears once.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_MACHINE_REPORT_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_MACHINE_REPORT_H

#include <stddef.h>

#include <string>

#include "zninfo/machine/machine_facts.h"
#include "zninfo/output/output.h"

namespace zn::zninfo {

struct ReportParts;

Json AdaptersJson(const AdapterList& list);
Json DisplaysJson(const DisplayList& list);
Json DetailsJson(const ProcessorMemoryLocale& details);
Json LibraryFileJson(const LibraryFileFacts& file);

// Asks `query` and adds the four members to a status report; `flavour` is
// the loaded library's ABI flavour, as the loader found it.
void AddMachineFacts(const MachineQuery& query, const std::string& libraryPath,
                     const std::string& flavour, Json* status);
// Takes them out of the status again into the report's own sections.
void MoveMachineFacts(Json* status, ReportParts* parts);

std::string AdaptersText(const Json& adapters);
std::string DisplaysText(const Json& displays);
std::string DetailsText(const Json& details);  // also the "system" section's extra rows
std::string LibraryFileText(const Json& file);
// A library flavour as a person reads it: "windows-msvc  (Microsoft C++ ABI:
// ...)"; the JSON holds the flavour's name alone, as the loader gives it.
std::string FlavourText(const std::string& name);
// What a library file's "buildIdentity" is, by its flavour: "the ELF build ID".
std::string SymbolsBy(const Json& file);
// The status's part: whichever of the four members it holds.
std::string MachineStatusText(const Json& status);

// The page's sections (machine_html.cpp); `warnings` counts what is marked.
std::string AdaptersHtml(const Json& adapters, size_t* warnings);
std::string DisplaysHtml(const Json& displays, size_t* warnings);
std::string DetailsHtml(const Json& system, size_t* warnings);
std::string LibraryFileHtml(const Json& file, size_t* warnings);
std::string GpuContextHtml(const Json& gpu);            // the GPU section's profile and extensions
std::string CopyableTextHtml(const std::string& text);  // the whole text report, folded
const char* MachineStyle();                             // the styles of the above

// "NVIDIA" for 0x10DE; empty for a vendor it does not know.
const char* PciVendorName(uint32_t vendorId);

// "24.0 GiB", "512 MiB", "0 bytes".
std::string MemoryText(uint64_t bytes);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_MACHINE_REPORT_H
