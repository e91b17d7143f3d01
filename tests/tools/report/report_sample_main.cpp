// report_sample_main.cpp - writes a sample report's page to the file named
// by its argument, for the page's test in a real browser and its screenshot.
//
//   zn_report_sample PAGE.html                 every kind of warning, hostile texts
//   zn_report_sample PAGE.html two-adapters    a laptop with two adapters and two displays

#include <stdio.h>
#include <string.h>

#include "tools/report/report_sample.h"

int main(int argc, char** argv) {
  const bool twoAdapters = argc == 3 && strcmp(argv[2], "two-adapters") == 0;
  if (argc != 2 && !twoAdapters) {
    fprintf(stderr, "usage: zn_report_sample PAGE.html [two-adapters]\n");
    return 2;
  }
  FILE* page = fopen(argv[1], "wb");
  if (page == nullptr) return 1;
  using namespace zn::zninfo;
  const Json report = BuildReportJson(twoAdapters ? TwoAdapterReport() : SampleReport());
  const std::string html = ReportHtml(report, MachineSectionsText(report));
  const bool written = fwrite(html.data(), 1, html.size(), page) == html.size();
  return fclose(page) == 0 && written ? 0 : 1;
}
