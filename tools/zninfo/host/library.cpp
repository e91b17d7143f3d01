// library.cpp - loading the library with its prints captured.

#include "zninfo/host/library.h"

namespace zn::zninfo {
namespace {

// One export under the two decorations a Windows DLL of this library may
// carry: the GNU C++ ABI's (mingw-w64) and the Microsoft C++ ABI's (Visual
// C++, clang-cl). The functions zninfo calls take and answer pointers and
// integers only, which both ABIs pass alike, so one zninfo calls either
// DLL. uint64_t is unsigned long long on Windows and unsigned long on Linux.
struct ExportNames {
  const char* gnu;
  const char* microsoft;
};

#if defined(_WIN32)
constexpr char kGnuPerfCounterToMs[] = "_Z17znPerfCounterToMsy";
#else
constexpr char kGnuPerfCounterToMs[] = "_Z17znPerfCounterToMsm";
#endif

enum class Abi { kGnu, kMicrosoft };

template <typename Function>
bool Resolve(void* library, Abi abi, ExportNames names, Function* function, std::string* missing) {
  const char* name = abi == Abi::kGnu ? names.gnu : names.microsoft;
  *function = reinterpret_cast<Function>(FindExport(library, name));
  if (*function == nullptr) *missing += (missing->empty() ? "" : ", ") + std::string(name);
  return *function != nullptr;
}

constexpr ExportNames kGetConfig = {"_Z11znGetConfigv", "?znGetConfig@@YAPEBUZnConfig@@XZ"};

}  // namespace

std::unique_ptr<Library> Library::Load(Streams* streams, std::string* why) {
  std::unique_ptr<Library> loaded(new Library);
  loaded->streams_ = streams;
  streams->SetAside();
  // Never unloaded: the report's texts point into the library's buffers
  // until the process ends.
  void* library = LoadTheLibrary(&loaded->path_, why);
  if (library == nullptr) return nullptr;

  // The flavour is the one whose znGetConfig the library exports.
  const Abi abi = FindExport(library, kGetConfig.gnu) == nullptr &&
                          FindExport(library, kGetConfig.microsoft) != nullptr
                      ? Abi::kMicrosoft
                      : Abi::kGnu;
#if defined(_WIN32)
  loaded->flavour_ = abi == Abi::kMicrosoft ? "windows-msvc" : "windows";
#else
  loaded->flavour_ = "linux";
#endif

  LibraryExports& e = loaded->exports_;
  std::string missing;
  Resolve(library, abi, kGetConfig, &e.getConfig, &missing);
  Resolve(library, abi, {"_Z11znSetConfigPK8ZnConfig", "?znSetConfig@@YAXPEBUZnConfig@@@Z"},
          &e.setConfig, &missing);
  Resolve(library, abi, {"_Z8LogWritebPKcS0_z", "?LogWrite@@YAX_NPEBD1ZZ"}, &e.logWrite, &missing);
  Resolve(library, abi, {"_Z15znGetWinVersionv", "?znGetWinVersion@@YAPEBU_OSVERSIONINFOEXA@@XZ"},
          &e.getWinVersion, &missing);
  Resolve(library, abi, {kGnuPerfCounterToMs, "?znPerfCounterToMs@@YAI_K@Z"}, &e.perfCounterToMs,
          &missing);
  Resolve(library, abi,
          {"_Z24znSetRawGraphicsCardInfoPKcS0_S0_", "?znSetRawGraphicsCardInfo@@YAXPEBD00@Z"},
          &e.setRawGraphicsCardInfo, &missing);
  Resolve(library, abi, {"_Z14znGetRawVendorv", "?znGetRawVendor@@YAPEBDXZ"}, &e.getRawVendor,
          &missing);
  Resolve(library, abi, {"_Z16znGetRawRendererv", "?znGetRawRenderer@@YAPEBDXZ"}, &e.getRawRenderer,
          &missing);
  Resolve(library, abi, {"_Z15znGetRawVersionv", "?znGetRawVersion@@YAPEBDXZ"}, &e.getRawVersion,
          &missing);
  Resolve(library, abi,
          {"_Z21znGetGraphicsCardTypev", "?znGetGraphicsCardType@@YA?AW4eGraphCardType@@XZ"},
          &e.getGraphicsCardType, &missing);
  Resolve(library, abi, {"_Z21znGetDesktopGLVersionPiS_", "?znGetDesktopGLVersion@@YAXPEAH0@Z"},
          &e.getDesktopGLVersion, &missing);
  streams->AfterLoad(e.getConfig != nullptr && e.getConfig()->console != 0);
  if (!missing.empty()) {
    *why = loaded->path_ + " lacks the export(s) " + missing;
    return nullptr;
  }
  return loaded;
}

std::vector<std::string> Library::TakeNotices() {
  const std::string bytes = streams_->TakeCaptured();
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace zn::zninfo
