// report_sample_main.cpp - writes the sample report's page to the file named
// by its argument, for the page's test in a real browser.

#include <stdio.h>

#include "report_sample.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: zn_report_sample PAGE.html\n");
    return 2;
  }
  FILE* page = fopen(argv[1], "wb");
  if (page == nullptr) return 1;
  const std::string html =
      zn::zninfo::ReportHtml(zn::zninfo::BuildReportJson(zn::zninfo::SampleReport()));
  const bool written = fwrite(html.data(), 1, html.size(), page) == html.size();
  return fclose(page) == 0 && written ? 0 : 1;
}
