// machine_facts_posix.cpp - the machine a report comes from, on Linux: the
// query that asks each concept's file, and the helper they share.

#include "zninfo/machine/machine_facts_posix.h"

#include <stdlib.h>

#include "zninfo/host/calls_posix.h"

namespace zn::zninfo {

std::string FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

namespace {

class PosixMachineQuery : public MachineQuery {
 public:
  AdapterList Adapters() const override { return DrmAdapters(Posix().drm); }
  DisplayList Displays() const override { return XDisplays(); }
  ProcessorMemoryLocale Details() const override { return SystemDetails(); }
  LibraryFileFacts LibraryFile(const std::string& path) const override {
    return SystemLibraryFile(path);
  }
  Identity Who() const override { return SystemIdentity(); }
};

}  // namespace

const MachineQuery& SystemMachineQuery() {
  static const PosixMachineQuery query;
  return query;
}

}  // namespace zn::zninfo
