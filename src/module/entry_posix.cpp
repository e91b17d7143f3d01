// entry_posix.cpp - the load work of the Linux shared library.
//
// The dynamic loader runs this after the library's static initialisers (the
// shared global record is constructed with a higher init priority), which is
// the order DllMain sees on Windows.

#include "base/compiler.h"
#include "module/attach.h"

namespace {

ZN_RUN_AT_LOAD void RunAttach() { zn::module::AttachProcess(nullptr); }

}  // namespace
