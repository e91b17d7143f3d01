// build_identity_posix.cpp - zninfo's own build identity on Linux: the ELF
// build ID of the running program.

#include <elf.h>
#include <link.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zninfo/host/host.h"

namespace zn::zninfo {
namespace {

// The hex of the GNU build ID note among an object's segments; empty when
// there is none.
std::string BuildIdOf(const dl_phdr_info* info) {
  std::string hex;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum && hex.empty(); ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
    const unsigned char* end = at + segment.p_memsz;
    while (hex.empty() && at + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const unsigned char* name = at + sizeof note;
      const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
          std::memcmp(name, "GNU", 4) == 0) {
        for (ElfW(Word) b = 0; b < note.n_descsz; ++b) {
          char pair[3];
          std::snprintf(pair, sizeof pair, "%02x", desc[b]);
          hex += pair;
        }
      }
      at = desc + ((note.n_descsz + 3) & ~3u);
    }
  }
  return hex;
}

// What a walk of the loaded objects looks for: the program (the first one)
// when `file` is empty, else the object loaded from `file`.
struct Search {
  std::string file;
  std::string hex;
};

std::string RealPath(const char* path) {
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  free(resolved);
  return result;
}

std::string Find(Search search) {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        auto& wanted = *static_cast<Search*>(out);
        if (!wanted.file.empty() && (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0' ||
                                     RealPath(info->dlpi_name) != wanted.file))
          return 0;
        wanted.hex = BuildIdOf(info);
        return 1;
      },
      &search);
  return search.hex.empty() ? "none" : search.hex;
}

}  // namespace

std::string BuildIdentity() { return Find(Search{}); }

std::string LibraryBuildIdentity(const std::string& path) {
  const std::string file = RealPath(path.c_str());
  return file.empty() ? "none" : Find(Search{file, {}});
}

}  // namespace zn::zninfo
