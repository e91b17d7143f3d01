// probe_guest.cpp - scenarios about the guest application: its registered
// name, the capture-2D check driven through g_znGlobal as the other modules
// drive it, and the active application info.

#include <string.h>

#include <string>

#include "probe.h"
#include "znutils.h"

namespace {

using zn::probe::Print;

std::string g_guestName;
int g_guestNameCalls = 0;
const char* GuestName() {
  ++g_guestNameCalls;
  return g_guestName.c_str();
}

void SetCapture2DName(const char* name) {
  strncpy(g_znGlobal.capture2DAppName, name, sizeof(g_znGlobal.capture2DAppName) - 1);
}

}  // namespace

// Args: guest name. Prints the name and whether it is a listed package, before
// and after registering.
ZN_PROBE_SCENARIO(GuestIdentity, "guest") {
  Print("nameBefore", znGetGuestAppName());
  Print("listedBefore", znIsChiJiGuestApp() ? 1 : 0);
  g_guestName = argc > 0 ? argv[0] : "";
  znSetGetAppNameImpl(GuestName);
  Print("name", znGetGuestAppName());
  Print("samePointer", znGetGuestAppName() == g_guestName.c_str() ? 1 : 0);
  Print("listed", znIsChiJiGuestApp() ? 1 : 0);
  znSetGetAppNameImpl(nullptr);
  Print("nameAfterNull", znGetGuestAppName());
  return 0;
}

// Args: guest name, capture-2D name, a second capture-2D name. Runs the
// checks another module makes once per frame, with two contexts.
ZN_PROBE_SCENARIO(Capture2D, "capture2d") {
  if (argc < 3) return 2;
  int contextA = 0, contextB = 0;
  g_guestName = argv[0];
  znSetGetAppNameImpl(GuestName);

  Print("emptyName", znIsInCapture2DAppContext(&contextA) ? 1 : 0);
  SetCapture2DName(argv[1]);
  Print("a", znIsInCapture2DAppContext(&contextA) ? 1 : 0);
  Print("aAgain", znIsInCapture2DAppContext(&contextA) ? 1 : 0);
  Print("callsAfterA", g_guestNameCalls);
  SetCapture2DName(argv[2]);
  Print("aAfterRename", znIsInCapture2DAppContext(&contextA) ? 1 : 0);
  Print("b", znIsInCapture2DAppContext(&contextB) ? 1 : 0);
  Print("aAfterB", znIsInCapture2DAppContext(&contextA) ? 1 : 0);
  Print("calls", g_guestNameCalls);
  return 0;
}

// Args: texts to publish in turn; prints the text and counter after each.
ZN_PROBE_SCENARIO(ActiveInfo, "active-info") {
  uint32_t counter = 77;
  const char* before = znGetActiveAppInfo(&counter);
  Print("textBefore", before);
  Print("counterBefore", counter);
  for (int i = 0; i < argc; ++i) {
    znSetActiveAppInfo(argv[i]);
    const char* text = znGetActiveAppInfo(&counter);
    Print(("text" + std::to_string(i)).c_str(), text);
    Print(("counter" + std::to_string(i)).c_str(), counter);
    Print(("samePointer" + std::to_string(i)).c_str(), text == before ? 1 : 0);
  }
  return 0;
}
