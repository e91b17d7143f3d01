// process_lifetime.h - blocks that the library keeps until the process ends.
//
// The log sink and the scratch block are never freed: a module may still use
// them at the very end of the process, after the library has been unloaded.
// Once unloaded, the library's pointers to them are gone, which a leak
// checker would report; this tells it that the block is kept on purpose.

#ifndef ZNUTILS_BASE_PROCESS_LIFETIME_H
#define ZNUTILS_BASE_PROCESS_LIFETIME_H

#include "base/compiler.h"

#if defined(ZN_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace zn::base {

inline void KeepForTheProcessLifetime([[maybe_unused]] const void* block) {
#if defined(ZN_LEAK_CHECKED)
  __lsan_ignore_object(block);
#endif
}

}  // namespace zn::base

#endif  // ZNUTILS_BASE_PROCESS_LIFETIME_H
