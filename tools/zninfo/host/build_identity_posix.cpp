// build_identity_posix.cpp - zninfo's own build identity on Linux: the ELF
// build ID of the running program.

#include <elf.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zninfo/host/host.h"

namespace zn::zninfo {

// Walks the note segments of the running program in memory and returns the GNU build ID as
// lowercase hex, or "none" when no such note is found.
std::string BuildIdentity() {
  std::string id;
  // The first object dl_iterate_phdr reports is the program itself.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        auto& hex = *static_cast<std::string*>(out);
        for (ElfW(Half) i = 0; i < info->dlpi_phnum && hex.empty(); ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_NOTE) continue;
          const auto* at =
              reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
          const unsigned char* end = at + segment.p_memsz;
          while (hex.empty() && at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* name = at + sizeof note;
            // Name and descriptor are padded to four bytes, so their sizes are rounded up to reach
            // what follows: 4 stays 4, 5 becomes 8.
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
        // A nonzero return ends the iteration; going on would reach the shared libraries, whose
        // build IDs are not this program's.
        return 1;
      },
      &id);
  return id.empty() ? "none" : id;
}

}  // namespace zn::zninfo
