// GL/gl.h - the few OpenGL 1.1 declarations a WGL program needs, as the
// Windows SDK's <gl/GL.h> gives them over opengl32.dll; Wine's headers have
// no OpenGL header.

#ifndef ZN_SHIM_GL_GL_H
#define ZN_SHIM_GL_GL_H

#ifdef __cplusplus
extern "C" {
#endif
typedef unsigned int GLenum;
typedef unsigned char GLubyte;
typedef int GLint;

#define GL_VENDOR 0x1F00
#define GL_RENDERER 0x1F01
#define GL_VERSION 0x1F02
#define GL_EXTENSIONS 0x1F03

__declspec(dllimport) const GLubyte* __stdcall glGetString(GLenum name);
__declspec(dllimport) void __stdcall glGetIntegerv(GLenum pname, GLint* params);
#ifdef __cplusplus
}
#endif

#endif  // ZN_SHIM_GL_GL_H
