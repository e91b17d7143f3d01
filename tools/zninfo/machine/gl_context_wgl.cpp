// gl_context_wgl.cpp - a WGL context on a hidden window, as the rendering modules make theirs.

#include <windows.h>

#include <GL/gl.h>

#include "zninfo/machine/gl_context.h"
#include "zninfo/machine/gl_details.h"

namespace zn::zninfo {
namespace {

// Makes a throwaway OpenGL context on a window that is never shown and copies the driver's texts
// out of it. ReadDriverTexts goes from window class to window, device context, pixel format and
// context, each needing the one before; Window holds what was made and undoes it on every return.
// Failed reads GetLastError, so it must directly follow the call that failed. Text works only
// while the context is current.
std::string Failed(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

std::string Text(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// Everything made on the way, released in reverse order whatever succeeded.
struct Window {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // Zero or null marks a step that was not reached, and the destructor skips it.
  ATOM windowClass = 0;
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;

  ~Window() {
    if (context != nullptr) {
      // The context is unbound from the thread before it is deleted. The class goes last of all,
      // because Windows refuses to unregister one that still has a window.
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context);
    }
    if (dc != nullptr) ReleaseDC(window, dc);
    if (window != nullptr) DestroyWindow(window);
    if (windowClass != 0) UnregisterClassA(MAKEINTATOM(windowClass), instance);
  }
};

}  // namespace

bool ReadDriverTexts(DriverTexts* texts, std::string* why) {
  Window w;
  WNDCLASSA windowClass{};
  // Gives the window a device context of its own, so the pixel format and the OpenGL context stay
  // with the same one throughout.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = w.instance;
  windowClass.lpszClassName = "zninfo_gl_window";
  w.windowClass = RegisterClassA(&windowClass);
  if (w.windowClass == 0) return *why = Failed("RegisterClass"), false;

  // Never shown: a pixel format needs a window, not a visible one.
  w.window = CreateWindowExA(0, MAKEINTATOM(w.windowClass), "zninfo", WS_OVERLAPPEDWINDOW, 0, 0, 16,
                             16, nullptr, nullptr, w.instance, nullptr);
  if (w.window == nullptr)
    return *why = Failed("CreateWindow") + "; is there a display (under Wine: is DISPLAY set)?",
           false;
  w.dc = GetDC(w.window);
  if (w.dc == nullptr) return *why = Failed("GetDC"), false;

  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof(format);
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  format.iLayerType = PFD_MAIN_PLANE;
  // Returns the nearest format the driver has, which may differ from the request. Indices start at
  // 1, so 0 means failure. The format must be set before wglCreateContext, and a window's format
  // can be set only once.
  const int chosen = ChoosePixelFormat(w.dc, &format);
  if (chosen == 0) return *why = Failed("ChoosePixelFormat") + ": no OpenGL pixel format", false;
  if (!SetPixelFormat(w.dc, chosen, &format)) return *why = Failed("SetPixelFormat"), false;

  w.context = wglCreateContext(w.dc);
  if (w.context == nullptr) return *why = Failed("wglCreateContext"), false;
  if (!wglMakeCurrent(w.dc, w.context)) return *why = Failed("wglMakeCurrent"), false;

  texts->api = "WGL";
  texts->vendor = Text(GL_VENDOR);
  texts->renderer = Text(GL_RENDERER);
  texts->version = Text(GL_VERSION);
  if (texts->version.empty()) return *why = "the context answers no GL_VERSION text", false;
  GlFunctions gl;
  gl.getString = [](unsigned name) { return glGetString(name); };
  gl.getIntegerv = [](unsigned name, int* value) { glGetIntegerv(name, value); };
  // opengl32.dll exports only the OpenGL 1.1 functions, so this later one comes from the driver.
  // wglGetProcAddress needs a current context and returns null where the driver lacks the
  // function.
  gl.getStringi = reinterpret_cast<decltype(gl.getStringi)>(
      reinterpret_cast<void*>(wglGetProcAddress("glGetStringi")));
  ReadContextDetails(gl, texts);
  return true;
}

}  // namespace zn::zninfo
