// global.cpp - the shared global record g_znGlobal.
//
// Constructed by static initialisation before the load work runs, destroyed
// once when the library is unloaded. The library reads capture2DAppName and
// initialises and deletes the critical section; everything else is for the
// other modules of the layer.

#include <string.h>

#include "base/compiler.h"
#include "platform/platform.h"
#include "znutils.h"

// cppcheck-suppress uninitMemberVar ; `leading` is zero as static storage
ZnGlobal::ZnGlobal()
    : field64(0),
      field16a(0),
      field8(0),
      fieldFloat(0.0f),
      field16b(0),
      field32a(60),
      field32b(60),
      tail64{0, 0, 0} {
  // `leading` is left alone: static storage has it zero already.
  memset(capture2DAppName, 0, sizeof(capture2DAppName));
  zn::platform::InitSharedLock(&lock);
}

// The lists release their nodes after the body has run, listB before listA.
ZnGlobal::~ZnGlobal() { zn::platform::DeleteSharedLock(&lock); }

static_assert(sizeof(ZnGlobal::lock) == zn::platform::kSharedLockSize,
              "the shared lock is the system's critical section");

// Constructed ahead of every other initialiser of the library, so that the
// load work (which on Linux runs as a default-priority constructor) finds it.
ZnGlobal g_znGlobal ZN_CONSTRUCTED_FIRST;
