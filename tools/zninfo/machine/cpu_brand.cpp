// cpu_brand.cpp - the processor's brand string, as cpuid gives it.
//
// The same instruction on both systems, so one file serves both; the
// compilers' spellings of it are base/compiler.h's.

#include <string.h>

#include <string>

#include "base/compiler.h"
#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {

bool BrandFromCpuid(unsigned highestLeaf, const char* leaves, std::string* brand,
                    std::string* why) {
  if (highestLeaf < 0x80000004u)
    return *why = "the processor gives no brand string (cpuid leaf 0x80000004 is missing)", false;
  // The text ends at its first NUL, or with the 48 bytes; Intel pads it at
  // its start.
  std::string value(leaves, strnlen(leaves, 48));
  const size_t first = value.find_first_not_of(' ');
  value = first == std::string::npos ? std::string() : value.substr(first);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  if (value.empty()) return *why = "the processor's brand string is empty", false;
  *brand = value;
  return true;
}

bool CpuBrand(std::string* brand, std::string* why) {
#if defined(ZN_HAVE_CPUID)
  unsigned registers[4] = {};
  base::Cpuid(0x80000000u, registers);
  const unsigned highestLeaf = registers[0];
  char leaves[48] = {};
  for (unsigned leaf = 0; highestLeaf >= 0x80000004u && leaf < 3; ++leaf) {
    base::Cpuid(0x80000002u + leaf, registers);
    memcpy(leaves + size_t{leaf} * 16, registers, 16);
  }
  return BrandFromCpuid(highestLeaf, leaves, brand, why);
#else
  (void)brand;
  *why = "not an x86 processor: no cpuid";
  return false;
#endif
}

}  // namespace zn::zninfo
