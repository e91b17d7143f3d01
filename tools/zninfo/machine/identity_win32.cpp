// identity_win32.cpp - who sends a report from Windows: the user's and the
// machine's names and the profile folder, in each form the system writes them.

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zninfo/machine/machine_facts_win32.h"

namespace zn::zninfo {

// `text` in the ANSI and the OEM code page, as it is, in capitals and in
// small letters, as the system converts it for a program that is not
// Unicode; a form the code page cannot spell is left out.
std::vector<std::string> CodePageForms(const std::wstring& text) {
  std::vector<std::string> forms;
  if (text.empty() || text.size() > 32767) return forms;
  std::wstring upper = text, lower = text;
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
  for (const UINT codePage : {GetACP(), GetOEMCP()}) {
    if (codePage == CP_UTF8) continue;  // the UTF-8 form is matched already
    const std::wstring* const casings[] = {&text, &upper, &lower};
    for (const std::wstring* form : casings) {
      const int size = static_cast<int>(form->size());
      BOOL unspelled = FALSE;
      const int bytes =
          WideCharToMultiByte(codePage, 0, form->data(), size, nullptr, 0, nullptr, &unspelled);
      if (bytes <= 0 || unspelled) continue;
      std::string converted(static_cast<size_t>(bytes), '\0');
      WideCharToMultiByte(codePage, 0, form->data(), size, &converted[0], bytes, nullptr, nullptr);
      if (std::find(forms.begin(), forms.end(), converted) == forms.end())
        forms.push_back(converted);
    }
  }
  return forms;
}

Identity SystemIdentity() {
  Identity who;
  wchar_t name[512] = {};
  DWORD length = 512;
  std::wstring user;
  if (GetUserNameW(name, &length)) user = name, who.userName = Narrow(name);
  length = 512;
  if (GetComputerNameW(name, &length)) who.machineName = Narrow(name, length);
  // The NetBIOS name is the DNS host name cut to 15 characters, in capitals.
  for (const COMPUTER_NAME_FORMAT format :
       {ComputerNameDnsHostname, ComputerNameDnsFullyQualified, ComputerNamePhysicalDnsHostname,
        ComputerNamePhysicalDnsFullyQualified}) {
    length = 512;
    if (GetComputerNameExW(format, name, &length) && length > 0 && length < 512)
      who.machineNames.push_back(Narrow(name, length));
  }
  wchar_t profile[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile))) {
    who.profileFolder = Narrow(profile);
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD shortLength = GetShortPathNameW(profile, shortPath, MAX_PATH);
    if (shortLength > 0 && shortLength < MAX_PATH)
      who.profileShortPath = Narrow(shortPath, shortLength);
  }
  who.userNameBytes = CodePageForms(user);
  who.profileFolderBytes = CodePageForms(profile);
  return who;
}

}  // namespace zn::zninfo
