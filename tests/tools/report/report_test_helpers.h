// report_test_helpers.h - what the tests of the report's parts and of the
// machine's facts share: a text search, and Wine's stand-in adapter.

#ifndef ZNUTILS_TESTS_TOOLS_REPORT_REPORT_TEST_HELPERS_H
#define ZNUTILS_TESTS_TOOLS_REPORT_REPORT_TEST_HELPERS_H

#include <string>

#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Wine's DXGI without a GPU: its default adapter.
inline AdapterList WineStandIn() {
  AdapterList list;
  list.listed = true;
  list.source = "DXGI";
  list.standIn = "Wine 8.0: its DXGI names an adapter of its own choosing";
  AdapterFacts a;
  a.name = "NVIDIA GeForce GTX 470";
  a.idsKnown = true;
  a.vendorId = 0x10DE, a.deviceId = 0x06CD;
  list.adapters = {a};
  return list;
}

}  // namespace zn::zninfo

#endif  // ZNUTILS_TESTS_TOOLS_REPORT_REPORT_TEST_HELPERS_H
