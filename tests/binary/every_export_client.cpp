// every_export_client.cpp - a module that binds every export of znutils.h,
// as its compiler decorates them. The export check compares what this
// program imports from the DLL with what the DLL exports: both sides come
// from the compiler, none from a list written by hand.

#include "znutils.h"

namespace {
const char* GuestName() { return "client"; }
}  // namespace

int main() {
  int32_t major = 0, minor = 0, size = 0;
  uint32_t counter = 0;
  znSetConfig(znGetConfig());
  LogWrite(false, "client", "%d", 1);
  znSetRawGraphicsCardInfo(nullptr, nullptr, nullptr);
  const bool texts = znGetRawVendor() && znGetRawRenderer() && znGetRawVersion();
  znGetDesktopGLVersion(&major, &minor);
  const bool facts = znGetGraphicsCardType() == GRAPH_CARD_UNKNOWN &&
                     znGetWinVersion() != nullptr && znPerfCounterToMs(0) == 0;
  znSetGetAppNameImpl(GuestName);
  const bool guest =
      znGetGuestAppName() != nullptr && !znIsChiJiGuestApp() && !znIsInCapture2DAppContext(nullptr);
  znSetActiveAppInfo("client");
  const bool active = znGetActiveAppInfo(&counter) != nullptr;
  znReleaseBuffer(znGetBuffer(1, &size));
  return texts && facts && guest && active && g_znGlobal.field32a == 60 ? 0 : 1;
}
