// guest.h - the guest application's identity and the active application info.
//
// The exports of this subsystem are thin layers over the pure name checks
// below, which tests reach directly with tables of names.

#ifndef ZNUTILS_GUEST_GUEST_H
#define ZNUTILS_GUEST_GUEST_H

#include <stddef.h>
#include <stdint.h>

namespace zn::guest {

// Size of the library's active application info buffer, NUL included.
inline constexpr size_t kInfoBufferSize = 1024;

// Size of g_znGlobal.capture2DAppName.
inline constexpr size_t kCapture2DNameSize = 256;

// The packages the layer treats alike, in the order they are tested.
inline constexpr const char* const kListedPackages[] = {
    "com.tencent.tmgp.pubgmhd",
    "com.tencent.tmgp.ig",
    "com.tencent.tmgp.pubgmhdce",
    "com.tencent.tmgp.pubgm",
};

// Whether `name` is one of kListedPackages, as a whole text, letter case
// counting.
bool IsListedPackage(const char* name);

// Whether the capture-2D name held in `field` (kCapture2DNameSize bytes)
// equals `name` as a whole text. The field is never read past its end; a
// field without a NUL names nothing and equals no name.
bool IsCapture2DName(const char* field, const char* name);

namespace internal {
void ResetIdentity();
void ResetActiveInfo();
}  // namespace internal

// Tests only: puts the change counter where a long-running process would
// have it, without making billions of calls.
void SetChangeCounterForTesting(uint32_t value);

// Back to the state at load: no guest-name function, empty capture-2D cache,
// empty active application info with its counter at 0.
inline void ResetForTesting() {
  internal::ResetIdentity();
  internal::ResetActiveInfo();
}

}  // namespace zn::guest

#endif  // ZNUTILS_GUEST_GUEST_H
