// The GL 1.1 subset that the demo draws with, over WebGL 1: the layer's own
// controls, for the backend that owns the context. The GL 1.1 entry points
// themselves are declared by <GL/gl.h> and <GL/glu.h> (platform/gl.h).
//
// What it covers: immediate mode that keeps the current colour, normal and
// texture coordinate from call to call (also across frames and display
// lists); triangles, strips, fans, quads, quad strips and polygons, filled or
// as lines (glPolygonMode); display lists recorded once into GPU buffers,
// with the matrix commands between their primitives; modelview and
// projection stacks; one directional light with colour material; linear,
// EXP and EXP2 fog; blending and depth test as WebGL has them; BGR and RGB
// uploads with GLU's box-filtered mipmaps; GLU perspective, look-at,
// cylinders and spheres. Anything else is ignored without an error.
#pragma once

#include <cstdint>

// Makes the layer's shader and buffers on the current WebGL context. False
// when the context cannot compile them.
bool startGl11Layer();

// Forgets every GL object of the context that has gone.
void stopGl11Layer();

// While off, every call keeps and changes state as usual but nothing reaches
// the picture: no clears and no draws. Frames on a fixed clock that are only
// passed through run this way.
void setGl11Rasterising(bool rasterising);

// Draws whatever the layer still holds back: called before a frame is shown.
void finishGl11Frame();

// What lies under the region drawn on the CPU: one colour, with a picture
// over part of it (RGBA rows, bottom row first, in viewport pixels).
struct Gl11Backdrop {
    uint8_t color[4];
    const uint8_t* picture;  // null for none
    int32_t pictureX, pictureY, pictureWidth, pictureHeight;
};

// Between these two calls, the layer draws on the CPU what a software
// renderer draws slowly one by one (many lines): flat-coloured, unlit,
// untextured and unfogged triangles and lines, from immediate mode and
// display lists, with GL_LESS or GL_LEQUAL depth tests and blending whose factors
// depend on the source alone. The frame under them must hold the backdrop
// and no depth; the drawing is put over it as one picture at the end, and
// leaves no depth behind. Draws the region cannot do are left out, with a
// message. False (and nothing changes) when the region cannot be had, and
// where it would not pay: on a WebGL that draws on a GPU.
bool beginGl11CpuRegion(const Gl11Backdrop& backdrop);
void endGl11CpuRegion();
