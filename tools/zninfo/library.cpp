// library.cpp - loading the library with its prints captured.

#include "zninfo/library.h"

namespace zn::zninfo {
namespace {

// The exports carry C++ names; uint64_t is unsigned long long on Windows and
// unsigned long on Linux.
#if defined(_WIN32)
constexpr char kPerfCounterToMs[] = "_Z17znPerfCounterToMsy";
#else
constexpr char kPerfCounterToMs[] = "_Z17znPerfCounterToMsm";
#endif

// The cast checks nothing: the name given must belong to a function of exactly this type. A failed
// lookup leaves the pointer null and adds the name to the comma-separated `missing`.
template <typename Function>
bool Resolve(void* library, const char* name, Function* function, std::string* missing) {
  *function = reinterpret_cast<Function>(FindExport(library, name));
  if (*function == nullptr) *missing += (missing->empty() ? "" : ", ") + std::string(name);
  return *function != nullptr;
}

}  // namespace

// `streams` is kept as a plain pointer and used again by TakeNotices(), so it must outlive the
// returned object.
std::unique_ptr<Library> Library::Load(Streams* streams, std::string* why) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Library> loaded(new Library);
  loaded->streams_ = streams;
  streams->SetAside();
  // Never unloaded: the report's texts point into the library's buffers
  // until the process ends.
  void* library = LoadTheLibrary(&loaded->path_, why);
  if (library == nullptr) return nullptr;

  LibraryExports& e = loaded->exports_;
  std::string missing;
  // The results are ignored so that one message can name all the missing exports. The names encode
  // the parameter types, so a changed signature needs a new string here: in LogWrite's, b is bool
  // and the final z the variable arguments.
  Resolve(library, "_Z11znGetConfigv", &e.getConfig, &missing);
  Resolve(library, "_Z11znSetConfigPK8ZnConfig", &e.setConfig, &missing);
  Resolve(library, "_Z8LogWritebPKcS0_z", &e.logWrite, &missing);
  Resolve(library, "_Z15znGetWinVersionv", &e.getWinVersion, &missing);
  Resolve(library, kPerfCounterToMs, &e.perfCounterToMs, &missing);
  Resolve(library, "_Z24znSetRawGraphicsCardInfoPKcS0_S0_", &e.setRawGraphicsCardInfo, &missing);
  Resolve(library, "_Z14znGetRawVendorv", &e.getRawVendor, &missing);
  Resolve(library, "_Z16znGetRawRendererv", &e.getRawRenderer, &missing);
  Resolve(library, "_Z15znGetRawVersionv", &e.getRawVersion, &missing);
  Resolve(library, "_Z21znGetGraphicsCardTypev", &e.getGraphicsCardType, &missing);
  Resolve(library, "_Z21znGetDesktopGLVersionPiS_", &e.getDesktopGLVersion, &missing);
  // Runs before the check of `missing`, so getConfig may still be null here and counts as no
  // console.
  streams->AfterLoad(e.getConfig != nullptr && e.getConfig()->console != 0);
  if (!missing.empty()) {
    *why = loaded->path_ + " lacks the export(s) " + missing;
    // This frees the Library object only; the loaded module stays in the process.
    return nullptr;
  }
  return loaded;
}

std::vector<std::string> Library::TakeNotices() {
  const std::string bytes = streams_->TakeCaptured();
  std::vector<std::string> lines;
  // Empty lines are kept: "a\r\n\nb" gives "a", "" and "b", while a final line end adds no empty
  // entry.
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    // With no line end left, the rest is the last line, and start then passes the size and ends
    // the loop.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace zn::zninfo
