// versionhelpers.h - the Windows SDK's version checks, which Wine 8's headers
// lack: each asks VerifyVersionInfoW whether the system is at least the
// given version and service pack, as the SDK's inline functions do.

#ifndef ZN_SHIM_VERSIONHELPERS_H
#define ZN_SHIM_VERSIONHELPERS_H

#include <windows.h>

#ifndef _WIN32_WINNT_WINXP
// The high byte is the major version and the low byte the minor: 0x0603 is 6.3 and 0x0A00 is 10.0.
#define _WIN32_WINNT_WINXP 0x0501
#define _WIN32_WINNT_VISTA 0x0600
#define _WIN32_WINNT_WIN7 0x0601
#define _WIN32_WINNT_WIN8 0x0602
#define _WIN32_WINNT_WINBLUE 0x0603
#define _WIN32_WINNT_WIN10 0x0A00
#endif

static inline BOOL IsWindowsVersionOrGreater(WORD major, WORD minor, WORD servicePack) {
  // Zeroes the build, platform and other fields, which the call below is not asked to compare.
  OSVERSIONINFOEXW wanted = {};
  // The size tells the system which form of the structure this is; it must be set before the call.
  wanted.dwOSVersionInfoSize = sizeof(wanted);
  wanted.dwMajorVersion = major;
  wanted.dwMinorVersion = minor;
  wanted.wServicePackMajor = servicePack;
  // Each call adds one field's condition to the mask, so the result has to be passed on to the
  // next.
  DWORDLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  // The fields are compared in order of weight, major, minor, then service pack, so a higher major
  // settles it: 10.0 passes a test for 6.1 although 0 is less than 1. FALSE also comes back when
  // the call itself fails.
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                            mask);
}

// Splits a packed version into its bytes: IsWindows7SP1OrGreater passes 0x0601 and 1, and so asks
// for 6, 1, 1.
#define ZN_VERSION_CHECK(name, version, servicePack)                                 \
  static inline BOOL name(void) {                                                    \
    return IsWindowsVersionOrGreater(HIBYTE(version), LOBYTE(version), servicePack); \
  }
ZN_VERSION_CHECK(IsWindowsXPOrGreater, _WIN32_WINNT_WINXP, 0)
ZN_VERSION_CHECK(IsWindowsXPSP1OrGreater, _WIN32_WINNT_WINXP, 1)
ZN_VERSION_CHECK(IsWindowsXPSP2OrGreater, _WIN32_WINNT_WINXP, 2)
ZN_VERSION_CHECK(IsWindowsXPSP3OrGreater, _WIN32_WINNT_WINXP, 3)
ZN_VERSION_CHECK(IsWindowsVistaOrGreater, _WIN32_WINNT_VISTA, 0)
ZN_VERSION_CHECK(IsWindowsVistaSP1OrGreater, _WIN32_WINNT_VISTA, 1)
ZN_VERSION_CHECK(IsWindowsVistaSP2OrGreater, _WIN32_WINNT_VISTA, 2)
ZN_VERSION_CHECK(IsWindows7OrGreater, _WIN32_WINNT_WIN7, 0)
ZN_VERSION_CHECK(IsWindows7SP1OrGreater, _WIN32_WINNT_WIN7, 1)
ZN_VERSION_CHECK(IsWindows8OrGreater, _WIN32_WINNT_WIN8, 0)
ZN_VERSION_CHECK(IsWindows8Point1OrGreater, _WIN32_WINNT_WINBLUE, 0)
ZN_VERSION_CHECK(IsWindows10OrGreater, _WIN32_WINNT_WIN10, 0)
#undef ZN_VERSION_CHECK

#endif  // ZN_SHIM_VERSIONHELPERS_H
