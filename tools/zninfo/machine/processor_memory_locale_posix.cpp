// processor_memory_locale_posix.cpp - the processor, the memory and the
// user's language settings on Linux.

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {
namespace {

// A line "Name:  12345 kB" of /proc/meminfo, in bytes.
bool MemInfo(const std::string& text, const char* name, uint64_t* bytes) {
  const std::string key = std::string("\n") + name + ":";
  const size_t at = ("\n" + text).find(key);
  if (at == std::string::npos) return false;
  *bytes = strtoull(text.c_str() + at + key.size() - 1, nullptr, 10) * 1024;
  return true;
}

}  // namespace

ProcessorMemoryLocale SystemDetails() {
  ProcessorMemoryLocale d;
  CpuBrand(&d.cpuBrand, &d.cpuWhy);
  const long online = Posix().sysconf(_SC_NPROCESSORS_ONLN);
  d.logicalProcessors = online > 0 ? static_cast<uint32_t>(online) : 0;
  std::ifstream in(Posix().meminfo);
  std::stringstream text;
  text << in.rdbuf();
  d.memoryKnown = MemInfo(text.str(), "MemTotal", &d.totalMemory) &&
                  MemInfo(text.str(), "MemAvailable", &d.availableMemory);
  if (!d.memoryKnown)
    d.memoryWhy = std::string(Posix().meminfo) +
                  (in ? " gives no MemTotal and MemAvailable" : " cannot be read");
  d.codePagesWhy = "Linux has no ANSI or OEM code page: texts are in the locale's character set";
  // As a program that calls setlocale(LC_ALL, "") would take them.
  d.locale = FirstSet({"LC_ALL", "LC_CTYPE", "LANG"});
  d.uiLanguage = FirstSet({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
  if (d.locale.empty()) d.locale = "C";
  if (d.uiLanguage.empty()) d.uiLanguage = "C";
  return d;
}

}  // namespace zn::zninfo
