// export_names.h - the decorated names under which the programs that load
// the library at run time look its exports up: those that this program's
// own compiler gives the declarations of znutils.h, as a module built with
// the same compiler binds them.

#ifndef ZNUTILS_TESTS_EXPORT_NAMES_H
#define ZNUTILS_TESTS_EXPORT_NAMES_H

namespace zn::test {

#if defined(_MSC_VER)
// The Microsoft C++ ABI (Visual C++, clang-cl).
inline constexpr char kGlobalExport[] = "?g_znGlobal@@3UZnGlobal@@A";
inline constexpr char kLogWriteExport[] = "?LogWrite@@YAX_NPEBD1ZZ";
inline constexpr char kGetBufferExport[] = "?znGetBuffer@@YAPEAEHPEAH@Z";
inline constexpr char kReleaseBufferExport[] = "?znReleaseBuffer@@YAXPEAE@Z";
inline constexpr char kSetGetAppNameImplExport[] = "?znSetGetAppNameImpl@@YAXP6APEBDXZ@Z";
inline constexpr char kIsInCapture2DAppContextExport[] = "?znIsInCapture2DAppContext@@YA_NPEAX@Z";
#else
// The Itanium C++ ABI (g++ and clang, mingw-w64 and Linux); data keeps its
// plain name.
inline constexpr char kGlobalExport[] = "g_znGlobal";
inline constexpr char kLogWriteExport[] = "_Z8LogWritebPKcS0_z";
inline constexpr char kGetBufferExport[] = "_Z11znGetBufferiPi";
inline constexpr char kReleaseBufferExport[] = "_Z15znReleaseBufferPh";
inline constexpr char kSetGetAppNameImplExport[] = "_Z19znSetGetAppNameImplPFPKcvE";
inline constexpr char kIsInCapture2DAppContextExport[] = "_Z25znIsInCapture2DAppContextPv";
#endif

}  // namespace zn::test

#endif  // ZNUTILS_TESTS_EXPORT_NAMES_H
