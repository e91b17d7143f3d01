// run_once_throwing_work.cpp - must not compile: first-use work that may
// throw would leave every later caller of the flag waiting for ever.

#include "platform/run_once.h"

void MayThrow();

void FirstUse() {
  static zn::platform::RunOnce once;
  once.Run([] { MayThrow(); });
}
