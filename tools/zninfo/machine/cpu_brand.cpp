// cpu_brand.cpp - the processor's brand string, as cpuid gives it.
//
// The same instruction on both systems, so one file serves both; only the
// compilers spell it differently.

#include <string.h>

#include <string>

#include "zninfo/machine/machine_facts.h"

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define ZN_HAS_CPUID 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define ZN_HAS_CPUID 1
#endif

namespace zn::zninfo {
namespace {

#if defined(ZN_HAS_CPUID)
void Cpuid(unsigned leaf, unsigned registers[4]) {
#if defined(_MSC_VER)
  int values[4];
  __cpuid(values, static_cast<int>(leaf));
  for (int i = 0; i < 4; ++i) registers[i] = static_cast<unsigned>(values[i]);
#else
  __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
#endif
}
#endif

}  // namespace

bool CpuBrand(std::string* brand, std::string* why) {
#if defined(ZN_HAS_CPUID)
  unsigned registers[4] = {};
  Cpuid(0x80000000u, registers);
  if (registers[0] < 0x80000004u)
    return *why = "the processor gives no brand string (cpuid leaf 0x80000004 is missing)", false;
  char text[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    Cpuid(0x80000002u + leaf, registers);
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
