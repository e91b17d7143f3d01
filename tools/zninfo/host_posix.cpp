// host_posix.cpp - zninfo's operating-system needs on Linux.

#include <dlfcn.h>

#include "zninfo/host.h"
#include "znutils.h"

namespace zn::zninfo {

std::string LoadedLibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&znGetConfig), &info) == 0 || info.dli_fname == nullptr)
    return {};
  return info.dli_fname;
}

void ReclaimParentConsole() {}

}  // namespace zn::zninfo
