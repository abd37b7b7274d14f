// Textures from the bitmaps built into the executable.
#include "demo/textures.h"

#include "platform/bitmaps.h"

GLuint demoTextures[demoTextureCount] = {};

namespace {
constexpr GLint bgrComponents = 3;
constexpr GLint bitmapRowAlignment = 4;  // bitmap rows are padded to 4 bytes
}  // namespace

// Makes the four texture names and uploads each slot's bitmap with mipmaps.
void loadTextures()
{
    glGenTextures(demoTextureCount, demoTextures);
    for (int slot = 0; slot < demoTextureCount; ++slot) {
        BitmapPixels bitmap;
        if (!loadBitmapPixels(textureBitmapIds[slot], &bitmap))
            continue;
        glPixelStorei(GL_UNPACK_ALIGNMENT, bitmapRowAlignment);
        glBindTexture(GL_TEXTURE_2D, demoTextures[slot]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, demoTextureMinFilter);
        gluBuild2DMipmaps(GL_TEXTURE_2D, bgrComponents, bitmap.width, bitmap.height, GL_BGR_EXT,
                          GL_UNSIGNED_BYTE, bitmap.rows);
        releaseBitmapPixels(&bitmap);
    }
}
