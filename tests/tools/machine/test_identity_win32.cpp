// test_identity_win32.cpp - the user's name in the forms a program that is
// not Unicode meets it: the ANSI and the OEM code page, as it is, in
// capitals and in small letters; each taken out by --redact.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zninfo/machine/machine_facts_win32.h"
#include "zninfo/report/redact.h"

namespace zn::zninfo {
namespace {

std::string InCodePage(UINT codePage, const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string converted(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, &converted[0], bytes, nullptr, nullptr);
  return converted;
}

TEST(Identity, TheNameInEachCodePageAndCaseIsRedacted) {
  const UINT ansi = GetACP(), oem = GetOEMCP();
  if (ansi == oem || ansi == CP_UTF8 || oem == CP_UTF8)
    GTEST_SKIP() << "the ANSI and the OEM code page are one (" << ansi << ", " << oem << ")";
  const std::wstring name = L"J\u00fcrgen";
  const std::vector<std::string> forms = CodePageForms(name);
  Identity who;
  who.userName = "J\xC3\xBCrgen";
  who.userNameBytes = forms;
  const Redaction redaction = RedactionFor(who);
  for (const UINT codePage : {ansi, oem}) {
    for (const std::wstring& form :
         {name, std::wstring(L"J\u00dcRGEN"), std::wstring(L"j\u00fcrgen")}) {
      const std::string bytes = InCodePage(codePage, form);
      SCOPED_TRACE(testing::Message() << "code page " << codePage << ": " << bytes);
      EXPECT_NE(std::find(forms.begin(), forms.end(), bytes), forms.end());
      EXPECT_EQ(Redact("by " + bytes + " at 9", redaction), "by <user> at 9");
    }
  }
}

}  // namespace
}  // namespace zn::zninfo
