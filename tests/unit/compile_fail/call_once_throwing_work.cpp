// call_once_throwing_work.cpp - must not compile: one-time work that may
// throw would leave every later caller of the flag waiting for ever.

#include "platform/platform.h"

void MayThrow(void* context);

void FirstUse() {
  static zn::platform::OnceFlag flag;
  zn::platform::CallOnce(&flag, MayThrow, nullptr);
}
