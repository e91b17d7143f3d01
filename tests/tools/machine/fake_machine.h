// fake_machine.h - a machine made up for the tests: two adapters and two
// displays, or one on which every query fails.

#ifndef ZNUTILS_TESTS_TOOLS_MACHINE_FAKE_MACHINE_H
#define ZNUTILS_TESTS_TOOLS_MACHINE_FAKE_MACHINE_H

#include "zninfo/machine/machine_facts.h"

namespace zn::zninfo {

class FakeMachineQuery : public MachineQuery {
 public:
  AdapterList adapters;
  DisplayList displays;
  ProcessorMemoryLocale details;
  LibraryFileFacts library;
  Identity identity;

  AdapterList Adapters() const override { return adapters; }
  DisplayList Displays() const override { return displays; }
  ProcessorMemoryLocale Details() const override { return details; }
  LibraryFileFacts LibraryFile(const std::string& path) const override {
    LibraryFileFacts file = library;
    file.path = path;
    return file;
  }
  Identity Who() const override { return identity; }
};

// A laptop with an NVIDIA card beside Intel graphics, a second monitor at
// 150 %, and Windows' own software adapter; its user is "ana" on "ANA-PC".
FakeMachineQuery TwoAdapterMachine();

// Every query answers that it failed, and why.
FakeMachineQuery FailingMachine();

}  // namespace zn::zninfo

#endif  // ZNUTILS_TESTS_TOOLS_MACHINE_FAKE_MACHINE_H
