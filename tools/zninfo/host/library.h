// library.h - the library as zninfo loads it: at run time, with its prints captured.
//
// zninfo is not linked against the library: it loads it itself, after
// setting its own standard output aside (host.h), so that whatever the
// library prints while loading and later (its notices, echoed log lines)
// becomes data of the report instead of being mixed into it. Every command
// that asks the library something goes through one Library.

#ifndef ZNUTILS_TOOLS_ZNINFO_HOST_LIBRARY_H
#define ZNUTILS_TOOLS_ZNINFO_HOST_LIBRARY_H

#include <memory>
#include <string>
#include <vector>

#include "zninfo/host/host.h"
#include "znutils.h"

namespace zn::zninfo {

// The exports zninfo calls, resolved by name.
struct LibraryExports {
  decltype(&znGetConfig) getConfig = nullptr;
  decltype(&znSetConfig) setConfig = nullptr;
  decltype(&LogWrite) logWrite = nullptr;
  decltype(&znGetWinVersion) getWinVersion = nullptr;
  decltype(&znPerfCounterToMs) perfCounterToMs = nullptr;
  decltype(&znSetRawGraphicsCardInfo) setRawGraphicsCardInfo = nullptr;
  decltype(&znGetRawVendor) getRawVendor = nullptr;
  decltype(&znGetRawRenderer) getRawRenderer = nullptr;
  decltype(&znGetRawVersion) getRawVersion = nullptr;
  decltype(&znGetGraphicsCardType) getGraphicsCardType = nullptr;
  decltype(&znGetDesktopGLVersion) getDesktopGLVersion = nullptr;
};

class Library {
 public:
  // Sets `streams` aside and loads the library. Null, with the reason in
  // `why`, when it cannot be loaded or lacks an export.
  static std::unique_ptr<Library> Load(Streams* streams, std::string* why);

  const LibraryExports& exports() const { return exports_; }
  // The file that was loaded, UTF-8.
  const std::string& path() const { return path_; }
  // Which build of the library it is, by the names of its exports:
  // "windows-msvc" (Microsoft C++ ABI: for modules built with Visual C++ or
  // clang-cl), "windows" (GNU C++ ABI: mingw-w64) or "linux".
  const std::string& flavour() const { return flavour_; }
  // What the library has printed since the last call, line by line, line
  // ends removed (a last line without one counts too).
  std::vector<std::string> TakeNotices();
  // Why some notices are missing; empty when none are.
  std::string NoticeProblem() const { return streams_->CaptureProblem(); }

 private:
  Library() = default;
  Streams* streams_ = nullptr;
  LibraryExports exports_;
  std::string path_;
  std::string flavour_;
};

}  // namespace zn::zninfo

#endif  // ZNUTILS_TOOLS_ZNINFO_HOST_LIBRARY_H
