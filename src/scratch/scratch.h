// scratch.h - the shared scratch block: size classes and test access.
//
// One frame-sized heap block, lent whole to one caller at a time. It comes
// in six sizes, the classes of the common frame sizes at four bytes a pixel,
// grows to a larger class on demand and never shrinks.

#ifndef ZNUTILS_SCRATCH_SCRATCH_H
#define ZNUTILS_SCRATCH_SCRATCH_H

#include <stdint.h>

namespace zn::scratch {

// Ascending: 1600x1200, 1920x1080, 2560x1440, 3200x1800, 3840x2160 and
// 5120x2880 pixels of four bytes.
inline constexpr int32_t kSizeClasses[] = {1920000, 2073600, 3686400, 5760000, 8294400, 14745600};

// The smallest class strictly greater than `size`, so that a request always
// gets at least one byte more than it asked for; 0 (refused) when none is.
int32_t ChooseSizeClass(int32_t size);

// Back to the state at load: the block freed, capacity 0, the flag free.
void ResetForTesting();

}  // namespace zn::scratch

#endif  // ZNUTILS_SCRATCH_SCRATCH_H
