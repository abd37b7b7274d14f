// The demo's four pictures as mipmapped textures.
#pragma once

#include "platform/gl.h"

// Slots of demoTextures and what each holds.
inline constexpr int textureSlotLabel = 0;    // warning label (opening scene)
inline constexpr int textureSlotChecker = 1;  // checkerboard (hall floor, checker zoom)
inline constexpr int textureSlotPillar = 2;   // mottled green (pillars)
inline constexpr int textureSlotCredits = 3;  // credits picture (end credits)
inline constexpr int demoTextureCount = 4;

// Bitmap resource of each slot, in slot order (not the order of the ids).
inline constexpr int textureBitmapIds[demoTextureCount] = {151, 150, 152, 164};

// Every texture's minifying filter: trilinear over the mipmap chain.
inline constexpr GLint demoTextureMinFilter = GL_LINEAR_MIPMAP_LINEAR;

// Texture names, generated together by loadTextures.
extern GLuint demoTextures[demoTextureCount];

// Generates the four names and uploads each slot's bitmap with its full
// mipmap chain, bottom row as texture row t = 0. A bitmap that cannot be
// loaded is skipped silently: its name stays without an image. Needs the GL
// context current.
void loadTextures();
