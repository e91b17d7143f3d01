// machine_facts_posix.h - what the Linux halves of the machine's facts share:
// the helper that more than one of them calls, and each concept's query,
// which machine_facts_posix.cpp puts behind MachineQuery. Included only by
// the machine folder's *_posix.cpp files.

#ifndef ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_POSIX_H
#define ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_POSIX_H

#include <initializer_list>
#include <string>

#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {

// The first of the variables that is set and not empty.
std::string FirstSet(std::initializer_list<const char*> names);

// The adapters' query is DrmAdapters (machine_facts.h, adapters_posix.cpp).
DisplayList XDisplays();                                      // displays_posix.cpp
ProcessorMemoryLocale SystemDetails();                        // processor_memory_locale_posix.cpp
LibraryFileFacts SystemLibraryFile(const std::string& path);  // library_file_posix.cpp
Identity SystemIdentity();                                    // identity_posix.cpp

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_MACHINE_MACHINE_FACTS_POSIX_H
