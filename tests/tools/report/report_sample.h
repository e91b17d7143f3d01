// report_sample.h - reports to test the report with, for the unit tests and
// for the page's test in a real browser.

#ifndef ZNUTILS_TESTS_TOOLS_REPORT_REPORT_SAMPLE_H
#define ZNUTILS_TESTS_TOOLS_REPORT_REPORT_SAMPLE_H

#include "zninfo/report/report.h"

namespace zn::zninfo {

// A status as "zninfo" gives it: logging on to a file, the settings file
// read cleanly, the log file there and free.
Json HealthyStatus();

// A held log file, a mistyped key, no GPU, and log lines holding markup,
// quotes and bytes that are not UTF-8.
ReportParts SampleReport();

// A healthy machine with two adapters (and Windows' software one), two
// displays and a settings file with one mistyped key: the page a support
// person would see from a customer's laptop.
ReportParts TwoAdapterReport();

// The parts of a report's text that need no library: problems found and the
// machine's sections, for the sample page's folded text.
std::string MachineSectionsText(const Json& report);

}  // namespace zn::zninfo

#endif  // ZNUTILS_TESTS_TOOLS_REPORT_REPORT_SAMPLE_H
