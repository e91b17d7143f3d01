// report_sample.h - a report to test the page with, for the unit tests and
// for the page's test in a real browser.

#ifndef ZNUTILS_TESTS_TOOLS_REPORT_SAMPLE_H
#define ZNUTILS_TESTS_TOOLS_REPORT_SAMPLE_H

#include "zninfo/report.h"

namespace zn::zninfo {

// Logging on to a file, settings read cleanly, the log file free.
HeadlineFacts HealthyHeadline();

// A held log file, a mistyped key, no GPU, and log lines holding markup,
// quotes and bytes that are not UTF-8.
ReportParts SampleReport();

}  // namespace zn::zninfo

#endif  // ZNUTILS_TESTS_TOOLS_REPORT_SAMPLE_H
