// znutils.h - the public interface of the znutils shared library.
//
// znutils is the shared utility library of the GPU-rendering layer: debug
// settings read once at load, the configuration record, the log, facts about
// the host and the graphics adapter, the guest application's identity and one
// frame-sized scratch block. Every module of the layer binds to these exports
// by their decorated (C++) names and reads ZnConfig and ZnGlobal byte by byte,
// so every type, field, size and offset below is part of the binary interface
// and must never change. The static_asserts at the end fail the build of any
// client, and of the library itself, whose compiler would lay them out
// differently.
//
// Memory: getters return pointers into the library's own static storage, the
// same pointer on every call, valid while the library is loaded; callers never
// free them. Setters copy what they are given.
//
// Threads: every export may be called from any thread once the library is
// loaded. LogWrite and the scratch block are synchronised; the other setters
// are plain stores, so a caller that sets a value while other threads read it
// establishes the order itself (noted at each function).

#ifndef ZNUTILS_H
#define ZNUTILS_H

#include <stddef.h>
#include <stdint.h>

#include <list>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#if defined(ZNUTILS_BUILDING)
#define ZN_API __declspec(dllexport)
#else
#define ZN_API __declspec(dllimport)
#endif
#else
// The two Windows records that the interface carries, with their Windows field
// names and their 64-bit Windows layout.
typedef struct _OSVERSIONINFOEXA {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;
  char szCSDVersion[128];
  uint16_t wServicePackMajor;
  uint16_t wServicePackMinor;
  uint16_t wSuiteMask;
  uint8_t wProductType;
  uint8_t wReserved;
} OSVERSIONINFOEXA;

// Storage of a Windows critical section. On Linux the library initialises it
// to the state of an unowned critical section; modules of the layer that are
// built for Linux give it their own meaning.
typedef struct _RTL_CRITICAL_SECTION {
  void* DebugInfo;
  int32_t LockCount;
  int32_t RecursionCount;
  void* OwningThread;
  void* LockSemaphore;
  uintptr_t SpinCount;
} CRITICAL_SECTION;
#define ZN_API __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// Configuration record (6200 bytes). Filled at load from the settings file,
// replaced whole by znSetConfig. The reserved stretches belong to other
// modules; the library only keeps their bytes.

enum {
  TRACE_NONE = 0,        // no setting: unforced log lines are dropped
  TRACE_INFO = 1,        // "gpu.info"
  TRACE_ERROR = 2,       // "gpu.trace_error"
  TRACE_PRINT_CALL = 3,  // "gpu.print_call"
  TRACE_ALL = 4          // "gpu.trace_all"
};

struct ZnConfig {
  uint8_t reserved0[8];
  int32_t traceLevel;  // TRACE_NONE..TRACE_ALL; 1 or more turns logging on
  uint8_t console;     // non-zero: log lines are echoed to standard output
  uint8_t fps;         // "gpu.fps"
  uint8_t reserved1[6154];
  int32_t gpuVersion;        // 0 (not forced), 1 or 2: "gpu.version"
  uint8_t disableFenceSync;  // "gpu.disable_fence_sync"
  uint8_t reserved2[27];
};

// ---------------------------------------------------------------------------
// Shared global record, read and written directly by the modules of the layer.
// Only capture2DAppName is read by the library itself. The critical section is
// initialised at load and deleted at unload; the library never enters it.

struct ZnListItem16 {
  uint64_t words[2];
};
struct ZnListItem8 {
  uint64_t word;
};

struct ZnGlobal {
  ZnGlobal();
  ~ZnGlobal();
  ZnGlobal(const ZnGlobal&) = delete;
  ZnGlobal& operator=(const ZnGlobal&) = delete;

  uint8_t leading[24];  // zero at load; not written by the constructor
  std::list<ZnListItem16> listA;
  std::list<ZnListItem8> listB;
  CRITICAL_SECTION lock;
  char capture2DAppName[256];  // NUL-terminated; empty names no application
  uint64_t field64;
  uint16_t field16a;
  uint8_t field8;
  float fieldFloat;
  uint16_t field16b;
  int32_t field32a;  // 60 at load
  int32_t field32b;  // 60 at load
  uint64_t tail64[3];
};

// Vendor class of the graphics adapter, worked out once from the vendor text.
enum eGraphCardType {
  GRAPH_CARD_UNKNOWN = 0,
  GRAPH_CARD_INTEL = 1,  // vendor begins with "intel" (any case)
  GRAPH_CARD_AMD = 2,    // vendor begins with "ati " or "amd " (any case)
  GRAPH_CARD_NVIDIA = 3  // vendor contains "nvidia" (any case)
};

// ---------------------------------------------------------------------------
// Exports

// The shared global record; constructed before the library's load work runs.
extern ZN_API ZnGlobal g_znGlobal;

// Replaces the whole configuration record with the caller's 6200 bytes. Takes
// no lock: a replacement racing with readers may be seen half applied. A null
// record is ignored.
ZN_API void znSetConfig(const ZnConfig* pConfig);
// The library's configuration record; the same pointer on every call.
ZN_API const ZnConfig* znGetConfig();

// Writes one log line "<tag>  <message>\r\n". Unforced lines need a trace
// level of 1 or more and go to the log file, or to standard output instead
// when the console flag is set; forced lines always reach the log file and
// are echoed too when the console flag is set. Any thread; lines never mix.
ZN_API void LogWrite(bool bForce, const char* lpszTag, const char* lpszFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Stores the OpenGL driver's texts (each may be null: that text is kept) and
// parses the OpenGL version from the version text; logs the version parsed.
ZN_API void znSetRawGraphicsCardInfo(const char* lpszVendor, const char* lpszRenderer,
                                     const char* lpszVersion);
// The stored driver texts (at most 1023 characters each, empty until set).
ZN_API const char* znGetRawVendor();
ZN_API const char* znGetRawRenderer();
ZN_API const char* znGetRawVersion();
// The OpenGL version parsed from the last version text (0, 0 until then).
ZN_API void znGetDesktopGLVersion(int32_t* pMajor, int32_t* pMinor);
// The vendor class; detected once, from the first non-empty vendor text.
ZN_API eGraphCardType znGetGraphicsCardType();

// The Windows version, queried on first use; the same record on every call.
ZN_API const OSVERSIONINFOEXA* znGetWinVersion();
// Performance-counter ticks to milliseconds (low 32 bits); 0 while the
// counter frequency is unknown.
ZN_API uint32_t znPerfCounterToMs(uint64_t nTicks);

// Registers the function that answers the guest application's name (null
// removes it). Plain store: register before other threads ask.
ZN_API void znSetGetAppNameImpl(const char* (*pfnImpl)());
// The guest application's name: the registered function's answer, or "".
ZN_API const char* znGetGuestAppName();
// Whether the guest is one of the four listed packages.
ZN_API bool znIsChiJiGuestApp();
// Whether pContext belongs to the application named in
// g_znGlobal.capture2DAppName. The answer is cached for the last non-null
// context and given again for it, even after the name changes.
ZN_API bool znIsInCapture2DAppContext(void* pContext);

// Publishes the active application's description (cut at 1023 characters)
// and counts the call.
ZN_API void znSetActiveAppInfo(const char* lpszInfo);
// The active application's description; stores the change counter through
// pCounter when it is not null.
ZN_API const char* znGetActiveAppInfo(uint32_t* pCounter);

// Lends the scratch block, at least nSize + 1 bytes, to one caller at a time.
// Answers null (and *pOutSize 0) when the block is lent, when nSize is
// 14745600 or more, or when a larger block cannot be allocated. Never waits.
ZN_API unsigned char* znGetBuffer(int32_t nSize, int32_t* pOutSize);
// Gives the scratch block back. The argument is not examined.
ZN_API void znReleaseBuffer(unsigned char* pBuffer);

// ---------------------------------------------------------------------------
// Layout checks: other modules read these records byte by byte.

static_assert(sizeof(ZnConfig) == 6200, "ZnConfig must stay 6200 bytes");
static_assert(offsetof(ZnConfig, traceLevel) == 8, "ZnConfig::traceLevel moved");
static_assert(offsetof(ZnConfig, console) == 12, "ZnConfig::console moved");
static_assert(offsetof(ZnConfig, fps) == 13, "ZnConfig::fps moved");
static_assert(offsetof(ZnConfig, gpuVersion) == 6168, "ZnConfig::gpuVersion moved");
static_assert(offsetof(ZnConfig, disableFenceSync) == 6172, "ZnConfig::disableFenceSync moved");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA must be 156 bytes");
static_assert(sizeof(CRITICAL_SECTION) == 40, "CRITICAL_SECTION must be 40 bytes");
static_assert(sizeof(std::list<ZnListItem16>) == 24, "std::list must be 24 bytes");
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(ZnGlobal, listA) == 24, "ZnGlobal::listA moved");
static_assert(offsetof(ZnGlobal, listB) == 48, "ZnGlobal::listB moved");
static_assert(offsetof(ZnGlobal, lock) == 72, "ZnGlobal::lock moved");
static_assert(offsetof(ZnGlobal, capture2DAppName) == 112, "ZnGlobal::capture2DAppName moved");
static_assert(offsetof(ZnGlobal, field64) == 368, "ZnGlobal::field64 moved");
static_assert(offsetof(ZnGlobal, field16a) == 376, "ZnGlobal::field16a moved");
static_assert(offsetof(ZnGlobal, field8) == 378, "ZnGlobal::field8 moved");
static_assert(offsetof(ZnGlobal, fieldFloat) == 380, "ZnGlobal::fieldFloat moved");
static_assert(offsetof(ZnGlobal, field16b) == 384, "ZnGlobal::field16b moved");
static_assert(offsetof(ZnGlobal, field32a) == 388, "ZnGlobal::field32a moved");
static_assert(offsetof(ZnGlobal, field32b) == 392, "ZnGlobal::field32b moved");
static_assert(offsetof(ZnGlobal, tail64) == 400, "ZnGlobal::tail64 moved");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
static_assert(sizeof(ZnGlobal) == 424, "ZnGlobal must stay 424 bytes");
static_assert(sizeof(eGraphCardType) == 4, "eGraphCardType must be 32 bits");

#endif  // ZNUTILS_H
