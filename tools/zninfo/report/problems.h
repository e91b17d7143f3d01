// problems.h - the report's list of problems found, at its top: what a
// support person should act on first, each with its severity and, where
// there is one, the fix.
//
// Worked out from the report's own sections only (status, settings check,
// GPU, log files), so that text, JSON and page agree and the list can be
// tested on a report made by hand.

#ifndef ZNUTILS_TOOLS_ZNINFO_REPORT_PROBLEMS_H
#define ZNUTILS_TOOLS_ZNINFO_REPORT_PROBLEMS_H

#include <stddef.h>

#include <string>

#include "zninfo/output/output.h"

namespace zn::zninfo {

// Every problem as {"severity", "code", "section", "text", "fix"}; "fix" is
// null where there is none; "section" is the key of the report's section
// that shows what it is about (the column below), whose tab on the page
// counts it. Errors come first, then warnings, then notes; within a
// severity, in the order of the report's sections.
//
//   code                 severity  section   raised when
//   maker-folder-missing error     status    the maker folder does not exist
//   folder-unwritable    error     status    the maker or the log folder cannot be written
//   settings-not-read    error     status    the settings file is there, but the library
//                                            reads nothing
//   log-file-held        error     status    another process holds the current log file
//   log-file-unopenable  error     status    the current log file cannot be opened for writing
//   settings-warning     warning   check     each warning of the settings check
//   index-refused        warning   status    zn_index is refused
//   log-file-large       warning   logFiles  a log file above 1 MiB: the next start
//                                            empties it
//   software-renderer    warning   gpu       the OpenGL renderer is llvmpipe, softpipe,
//                                            "GDI Generic" or "Microsoft Basic Render Driver"
//   adapter-mismatch     warning   adapters  the OpenGL renderer is none of the listed
//                                            hardware adapters: another vendor's, or a
//                                            software one behind a hardware name
//   logging-off          note      status    the trace level is 0
//   console-log          note      status    log lines go to a console window, not to
//                                            the file
//   no-gl-context        note      gpu       no OpenGL context could be made for the GPU
//                                            section
Json ProblemsJson(const Json& report);

// The renderer is one of those that draw without the graphics hardware.
bool IsSoftwareRenderer(const std::string& renderer);

std::string ProblemsText(const Json& problems);
std::string ProblemsHtml(const Json& problems, size_t* warnings);  // machine_html.cpp

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_REPORT_PROBLEMS_H
