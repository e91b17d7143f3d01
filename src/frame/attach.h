// attach.h - the library's load work.
//
// The platform's entry point calls AttachProcess once, on the loader's thread,
// after static initialisation has constructed g_znGlobal.

#ifndef ZNUTILS_FRAME_ATTACH_H
#define ZNUTILS_FRAME_ATTACH_H

namespace zn::frame {

// Turns off thread notifications, clears the configuration record, reads the
// settings file and applies it. Never fails: without a readable settings
// file the configuration stays zero.
void AttachProcess(void* module);

}  // namespace zn::frame

#endif  // ZNUTILS_FRAME_ATTACH_H
