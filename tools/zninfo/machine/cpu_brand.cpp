// cpu_brand.cpp - the processor's brand string, as cpuid gives it.
//
// The same instruction on both systems, so one file serves both; the
// compilers' spellings of it are base/compiler.h's.

#include <string.h>

#include <string>

#include "base/compiler.h"
#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {

bool CpuBrand(std::string* brand, std::string* why) {
#if defined(ZN_HAVE_CPUID)
  unsigned registers[4] = {};
  base::Cpuid(0x80000000u, registers);
  if (registers[0] < 0x80000004u)
    return *why = "the processor gives no brand string (cpuid leaf 0x80000004 is missing)", false;
  char text[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    base::Cpuid(0x80000002u + leaf, registers);
    memcpy(text + size_t{leaf} * 16, registers, 16);
  }
  // Intel pads the string at its start.
  std::string value = text;
  const size_t first = value.find_first_not_of(' ');
  value = first == std::string::npos ? std::string() : value.substr(first);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  if (value.empty()) return *why = "the processor's brand string is empty", false;
  *brand = value;
  return true;
#else
  (void)brand;
  *why = "not an x86 processor: no cpuid";
  return false;
#endif
}

}  // namespace zn::zninfo
