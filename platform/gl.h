// OpenGL 1.1 and GLU, included the way each platform needs. This is the only
// place where the include difference between platforms is handled: Windows'
// GL headers need <windows.h> first.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <GL/gl.h>
#include <GL/glu.h>

// Blue-green-red pixel order of Windows bitmaps (an extension of GL 1.1).
#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif
