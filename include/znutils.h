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
// loaded, and none of them blocks except LogWrite (for the one write of a
// line). What is safe to do at the same time as what is said at each
// function; where a getter hands out a pointer into a text buffer, the caller
// who replaces that text while others read it orders the two itself, since
// the library cannot know when a reader is done with the pointer.

#ifndef ZNUTILS_H
#define ZNUTILS_H

#if defined(_WIN32)
// The two Windows records of the interface, from the two headers of
// <windows.h> that declare them, read with whatever the client has
// defined (STRICT, _WIN32_WINNT, ...) and defining nothing of our own: a
// client's own <windows.h>, before or after this header, gives it exactly
// what it gives without this header. They come before the C headers:
// mingw-w64's <stdint.h> and its Windows headers spell SIZE_MAX differently
// and the first one read wins, so it must be the one <windows.h> reads.
#include <minwindef.h>  // first: it settles STRICT before <winnt.h> is read

#include <minwinbase.h>

#include <stddef.h>
#include <stdint.h>

#include <list>

// The records' layout below is that of the release runtime: a debug build's
// checked iterators make every std::list 8 bytes larger, so a module built
// that way would find every field after the first list elsewhere.
#if defined(_MSC_VER) && defined(_ITERATOR_DEBUG_LEVEL) && _ITERATOR_DEBUG_LEVEL != 0
#error \
    "znutils.h: _ITERATOR_DEBUG_LEVEL must be 0 (build with /MD, not /MDd): g_znGlobal's lists would not match the DLL's"
#endif

#if defined(ZNUTILS_BUILDING)
#define ZN_API __declspec(dllexport)
#else
#define ZN_API __declspec(dllimport)
#endif
#else
#include <stddef.h>
#include <stdint.h>

#include <list>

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

// Format checking of LogWrite, by the rules of the formatter the DLL uses as
// far as each compiler's checks know them:
// - clang, in MSVC mode (clang-cl) and in GNU mode, checks "printf" by the
//   target's C runtime: on Windows it knows the Microsoft runtimes' "%I64d"
//   beside C99's "%zu", "%hhd" and "%lld", all of which both DLLs format.
//   (clang has no "gnu_printf": it would ignore it, with a warning.)
// - g++ for Windows (mingw-w64) checks "gnu_printf", C99's rules, as it
//   checks a module's own printf under __USE_MINGW_ANSI_STDIO, g++'s
//   default: it reads the "I" of "%I64d" as a flag and asks for an int, so
//   write "%lld" or PRId64 there. No archetype of GCC's knows both: its
//   "ms_printf" takes "%I64d" but refuses "%zu", "%hhd", "%jd" and "%td".
// - g++ on Linux checks "printf", glibc's rules.
// - cl.exe gets nothing: it has no such attribute.
#if defined(__clang__)
#define ZN_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))
#elif defined(__GNUC__) && defined(_WIN32)
#define ZN_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define ZN_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ZN_PRINTF_FORMAT(formatIndex, firstArgument)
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

// The items of the two lists: plain data of 16 and of 8 bytes, whose meaning
// is the modules' own. The library never reads the lists; at unload it frees
// the nodes left in them, without running anything per item.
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

// The shared global record; constructed before the library's load work runs
// and destroyed when the library is unloaded. Its fields are the modules'
// own; they order their access with its critical section.
extern ZN_API ZnGlobal g_znGlobal;

// Replaces the whole configuration record with the caller's 6200 bytes; opens
// no console and prints nothing. Safe while other threads log: each field is
// seen old or new, never torn, but a reader may see some fields replaced and
// others not yet. A null record is ignored.
ZN_API void znSetConfig(const ZnConfig* pConfig);
// The library's configuration record; the same pointer on every call, valid
// while the library is loaded. Read-only to callers.
ZN_API const ZnConfig* znGetConfig();

// Writes one log line "<tag>  <message>\r\n" (message cut at 8190 characters,
// line at 8191 bytes). Unforced lines need a trace level of 1 or more and go
// to the log file, or to standard output instead when the console flag is
// set; forced lines always reach the log file and are echoed too when the
// console flag is set. The log file, "<maker folder>\gpu_bug\gpu-<zn_index>.txt",
// is opened on the first line that passes the trace level; lines are appended
// to it. Any thread; lines never mix. Uses no heap memory per call.
//
// The message is formatted by the C99 formatter of the library's own runtime,
// whatever the client's: in the MSVC-ABI DLL the UCRT's vsnprintf (the
// modules' own printf), in the mingw-w64 DLL mingw-w64's (so "%zu", "%hhd"
// and "%lld" work in both; "%p", "%e" and "%a" are written as each writes
// them; both DLLs also take "%I64d"), on Linux glibc's. The compilers that
// check formats check it by that formatter's rules (ZN_PRINTF_FORMAT above),
// except that g++ for Windows flags "%I64d": write "%lld" there.
ZN_API void LogWrite(bool bForce, const char* lpszTag, const char* lpszFormat, ...)
    ZN_PRINTF_FORMAT(3, 4);

// Stores the OpenGL driver's texts (each may be null: that text is kept; each
// is cut at 1023 characters) and parses the OpenGL version from the version
// text; logs the version parsed (tag "unknown"). Call it from the one module
// that owns the driver, before other threads read the texts.
ZN_API void znSetRawGraphicsCardInfo(const char* lpszVendor, const char* lpszRenderer,
                                     const char* lpszVersion);
// The stored driver texts, empty until set; each getter answers the same
// pointer on every call, into the library's own buffer.
ZN_API const char* znGetRawVendor();
ZN_API const char* znGetRawRenderer();
ZN_API const char* znGetRawVersion();
// The OpenGL version parsed from the last version text (0, 0 until then).
// Both pointers must be valid. Any thread.
ZN_API void znGetDesktopGLVersion(int32_t* pMajor, int32_t* pMinor);
// The vendor class; detected once, from the first non-empty vendor text, and
// answered from then on whatever is stored later. Any thread.
ZN_API eGraphCardType znGetGraphicsCardType();

// The Windows version, queried on first use; the same record on every call.
// On systems that report 6.2 or later to GetVersionExA, major and minor come
// from RtlGetVersion. Any thread: one call queries, and calls that come
// meanwhile wait until it has filled the record.
ZN_API const OSVERSIONINFOEXA* znGetWinVersion();
// Performance-counter ticks to milliseconds, exact, answered modulo 2^32; 0
// while no counter frequency is known. The ticks are QueryPerformanceCounter's
// on Windows, nanoseconds of CLOCK_MONOTONIC on Linux. Any thread, without a
// lock: until a call has stored the counter's frequency each call asks the
// system for it, so two first calls may both ask (and store the same value).
ZN_API uint32_t znPerfCounterToMs(uint64_t nTicks);

// Registers the function that answers the guest application's name (null
// removes it). The library calls it afresh for every question, with no lock
// held, and never keeps or frees its text. Any thread.
ZN_API void znSetGetAppNameImpl(const char* (*pfnImpl)());
// The guest application's name: the registered function's answer, or "".
ZN_API const char* znGetGuestAppName();
// Whether the guest is one of the four listed packages (exact, case-sensitive).
ZN_API bool znIsChiJiGuestApp();
// Whether pContext belongs to the application named in
// g_znGlobal.capture2DAppName (false while that is empty). The answer is
// cached for the last non-null context and given again for it, even after the
// name changes; a null context is always worked out afresh. Safe from any
// thread: the answer cached for one context is never given for another.
ZN_API bool znIsInCapture2DAppContext(void* pContext);

// Publishes the active application's description (cut at 1023 characters)
// and counts the call, also when the text is unchanged (a null text is
// ignored and not counted). The count is exact from any thread; the text
// itself is one buffer, so setters and readers of it order themselves.
ZN_API void znSetActiveAppInfo(const char* lpszInfo);
// The active application's description, the same pointer on every call;
// stores the change counter (modulo 2^32) through pCounter when it is not
// null. A reader that sees a new count also sees the text set with it.
ZN_API const char* znGetActiveAppInfo(uint32_t* pCounter);

// Lends the scratch block (more than nSize bytes, one of six frame sizes from
// 1920000 to 14745600; *pOutSize says how many) to one caller at a time. Its
// contents are not cleared. nSize is compared as a signed number with the six
// sizes (1920000, 2073600, 3686400, 5760000, 8294400, 14745600) and gets the
// smallest that is larger: a size equal to one gets the next, and 0 and every
// negative size get the smallest; the block already made is lent when it is
// large enough. Answers null and *pOutSize 0 when the block is lent, when
// nSize is 14745600 or more, or when a larger block cannot be allocated; a
// caller that got null does not call znReleaseBuffer. Any thread; never waits.
ZN_API unsigned char* znGetBuffer(int32_t nSize, int32_t* pOutSize);
// Gives the scratch block back, whoever calls it; the argument is not
// examined. A block handed out before a larger request may be freed then.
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
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
#if defined(_MSC_VER)
// Microsoft's std::list: a pointer to its heap-allocated sentinel node and
// the count.
static_assert(sizeof(std::list<ZnListItem16>) == 16, "std::list must be 16 bytes");
static_assert(offsetof(ZnGlobal, listA) == 24, "ZnGlobal::listA moved");
static_assert(offsetof(ZnGlobal, listB) == 40, "ZnGlobal::listB moved");
static_assert(offsetof(ZnGlobal, lock) == 56, "ZnGlobal::lock moved");
static_assert(offsetof(ZnGlobal, capture2DAppName) == 96, "ZnGlobal::capture2DAppName moved");
static_assert(offsetof(ZnGlobal, field64) == 352, "ZnGlobal::field64 moved");
static_assert(offsetof(ZnGlobal, field16a) == 360, "ZnGlobal::field16a moved");
static_assert(offsetof(ZnGlobal, field8) == 362, "ZnGlobal::field8 moved");
static_assert(offsetof(ZnGlobal, fieldFloat) == 364, "ZnGlobal::fieldFloat moved");
static_assert(offsetof(ZnGlobal, field16b) == 368, "ZnGlobal::field16b moved");
static_assert(offsetof(ZnGlobal, field32a) == 372, "ZnGlobal::field32a moved");
static_assert(offsetof(ZnGlobal, field32b) == 376, "ZnGlobal::field32b moved");
static_assert(offsetof(ZnGlobal, tail64) == 384, "ZnGlobal::tail64 moved");
static_assert(sizeof(ZnGlobal) == 408, "ZnGlobal must stay 408 bytes");
#else
// libstdc++'s std::list: its sentinel node (two pointers) and the count.
static_assert(sizeof(std::list<ZnListItem16>) == 24, "std::list must be 24 bytes");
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
static_assert(sizeof(ZnGlobal) == 424, "ZnGlobal must stay 424 bytes");
#endif
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif
static_assert(sizeof(eGraphCardType) == 4, "eGraphCardType must be 32 bits");

#endif  // ZNUTILS_H
