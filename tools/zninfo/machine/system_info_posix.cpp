// system_info_posix.cpp - the system a report comes from, on Linux.

#include <sys/utsname.h>

#include <fstream>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/system_info.h"

namespace zn::zninfo {
namespace {

// PRETTY_NAME="Debian GNU/Linux 12 (bookworm)" of os-release.
std::string Distribution() {
  std::ifstream in(Posix().osRelease);
  std::string line;
  while (std::getline(in, line)) {
    // 12 is the length of "PRETTY_NAME="; a shorter line compares unequal and is skipped.
    if (line.compare(0, 12, "PRETTY_NAME=") != 0) continue;
    std::string value = line.substr(12);
    // The size test keeps a lone quote from counting as both ends, where size() - 2 would wrap.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  // Reached also when the file cannot be opened, as getline then fails at once.
  return {};
}

}  // namespace

SystemFacts GatherSystemFacts() {
  SystemFacts facts;
  facts.family = "Linux";
  struct utsname names;
  // If uname fails, kernel stays empty and the distribution is still looked up.
  if (uname(&names) == 0)
    facts.kernel = std::string(names.sysname) + " " + names.release + " " + names.version + " " +
                   names.machine;
  facts.distribution = Distribution();
  return facts;
}

}  // namespace zn::zninfo
