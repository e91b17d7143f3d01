// test_format.cpp - the conversions that C runtimes write differently, as the
// real library writes them on this target. A change of formatter (another
// runtime, another stdio mode) changes one of these lines.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace zn::test {
namespace {

TEST(LogFormat, ConversionsComeOutAsTheLibrarysFormatterWritesThem) {
  TestHome home;
  home.WriteSettings("");
  const ProbeResult result = home.RunProbe({"log-conversions"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
#if defined(_MSC_VER)
  // The UCRT's vsnprintf, the MSVC-ABI DLL's and its modules' own: "%p" as
  // 16 upper-case digits, "%a" with all 13 hexadecimal digits, a NaN with
  // its sign and kind.
  const std::string pointer = "p  000000001234ABCD\r\n";
  const std::string hexOne = "a  0x1.0000000000000p+0\r\n";
  const std::string i64 = "I64d  -9223372036854775808\r\n";
  const std::string infinities = "inf  inf -nan(ind)\r\n";
#elif defined(_WIN32)
  // mingw-w64's C99 formatter: "%p" as 16 lower-case digits (the Microsoft
  // runtimes write upper case), and below a two-digit exponent (msvcrt.dll
  // writes three), "%a" normalised, C99 length modifiers beside the
  // Microsoft ones, and a NaN without its sign.
  const std::string pointer = "p  000000001234abcd\r\n";
  const std::string hexOne = "a  0x1p+0\r\n";
  const std::string i64 = "I64d  -9223372036854775808\r\n";
  const std::string infinities = "inf  inf nan\r\n";
#else
  // glibc.
  const std::string pointer = "p  0x1234abcd\r\n";
  const std::string hexOne = "a  0x1p+0\r\n";
  const std::string i64;
  const std::string infinities = "inf  inf -nan\r\n";  // glibc gives a NaN its sign
#endif
  const std::string expected = pointer + "e  1.234500e+03\r\n" + hexOne +
                               "a  0x1.999999999999ap-4\r\n"
                               "g  1e-10\r\n"
                               "zu  18446744073709551615\r\n"
                               "hhd  -128\r\n"
                               "lld  -9223372036854775808\r\n" +
                               i64 + infinities + "d  -2147483648 -7 4294967295 text %|\r\n";
  EXPECT_EQ(ReadFileBytes(home.logFolder() / "gpu-.txt"), expected);
}

}  // namespace
}  // namespace zn::test
