// test_cpu_brand.cpp - the processor's brand string from what cpuid
// answers: padded at either end, empty, or missing as some virtual machines
// give it, and this machine's own.

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {
namespace {

TEST(CpuBrand, TheBrandStringWithoutItsPaddingOrWhyThereIsNone) {
  struct Case {
    unsigned highestLeaf;
    const char* text;  // up to 48 bytes; the rest are NULs
    bool known;
    const char* brand;
    const char* why;
  };
  const Case cases[] = {
      {0x80000008u, "AMD Ryzen 9 7950X 16-Core Processor            ", true,
       "AMD Ryzen 9 7950X 16-Core Processor", ""},
      {0x80000008u, "       Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", true,
       "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", ""},
      {0x80000004u, "QEMU Virtual CPU version 2.5+", true, "QEMU Virtual CPU version 2.5+", ""},
      // All 48 bytes used, without a NUL of its own.
      {0x80000008u, "0123456789abcdef0123456789abcdef0123456789abcdef", true,
       "0123456789abcdef0123456789abcdef0123456789abcdef", ""},
      {0x80000008u, "                                                ", false, "",
       "the processor's brand string is empty"},
      {0x80000008u, "", false, "", "the processor's brand string is empty"},
      {0x80000001u, "Intel(R) Core(TM) i7", false, "",
       "the processor gives no brand string (cpuid leaf 0x80000004 is missing)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char leaves[48];
    memset(leaves, 0, sizeof(leaves));
    memcpy(leaves, c.text, strnlen(c.text, sizeof(leaves)));
    std::string brand, why;
    EXPECT_EQ(BrandFromCpuid(c.highestLeaf, leaves, &brand, &why), c.known);
    EXPECT_EQ(brand, c.brand);
    EXPECT_EQ(why, c.why);
  }
}

TEST(CpuBrand, ThisMachinesBrandOrWhyNot) {
  std::string brand, why;
  if (CpuBrand(&brand, &why)) {
    EXPECT_FALSE(brand.empty());
    EXPECT_NE(brand.front(), ' ');
    EXPECT_NE(brand.back(), ' ');
    EXPECT_EQ(why, "");
  } else {
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace zn::zninfo
