// probe.h - scenarios of the probe, a client of the library.
//
// The probe is linked against the library exactly as a module of the layer
// is (import library or shared object, header only). Each scenario does one
// thing with the loaded library and prints what it saw as "key=value" lines
// for the integration tests to check.

#ifndef ZNUTILS_TESTS_PROBE_H
#define ZNUTILS_TESTS_PROBE_H

#include <stdio.h>

#include <string>

namespace zn::probe {

using ScenarioFn = int (*)(int argc, char** argv);

struct ScenarioRegistration {
  ScenarioRegistration(const char* name, ScenarioFn run);
};

#define ZN_PROBE_SCENARIO(identifier, name)                                             \
  static int identifier(int argc, char** argv);                                         \
  static ::zn::probe::ScenarioRegistration identifier##_registration(name, identifier); \
  static int identifier([[maybe_unused]] int argc, [[maybe_unused]] char** argv)

// Prints "key=value\n" and flushes, so output order matches the library's.
void Print(const char* key, const std::string& value);
void Print(const char* key, long long value);
std::string Hex(const void* data, size_t size);

}  // namespace zn::probe

#endif  // ZNUTILS_TESTS_PROBE_H
