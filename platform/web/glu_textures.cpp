// Textures of the GL 1.1 layer: names, parameters, uploads of blue-green-red
// pictures (which WebGL does not take) and GLU's box-filtered mipmaps.
#include "platform/web/gl11_state.h"
#include "platform/web/webgl.h"

#include <cstring>
#include <vector>

namespace {

// GL's initial filters, and no image.
const TextureRecord initialTexture{false,     0, 0, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_NEAREST_MIPMAP_LINEAR,
                                  GL_REPEAT, GL_REPEAT, {}, 0};

// Bytes per pixel of an upload format; 0 when it is not supported.
int bytesPerPixel(GLenum format)
{
    // GL_LUMINANCE reads one byte per pixel but leaves unpackPixels as three, since it is uploaded
    // as RGB.
    switch (format) {
    case GL_RGB:
    case GL_BGR_EXT: return 3;
    case GL_RGBA:
    case GL_BGRA: return 4;
    case GL_LUMINANCE: return 1;
    default: return 0;
    }
}

// Repacks rows padded to the unpack alignment into tight RGB or RGBA rows.
bool unpackPixels(GLenum format, GLsizei width, GLsizei height, const void* data, std::vector<uint8_t>* out,
                  GLenum* outFormat)
{
    // Any refusal returns false before *outFormat or *out is touched, so callers keep their own
    // defaults.
    const int source = bytesPerPixel(format);
    if (source == 0 || data == nullptr || width <= 0 || height <= 0)
        return false;
    // BGR and luminance become RGB and BGRA becomes RGBA, so WebGL only ever receives GL_RGB or
    // GL_RGBA.
    const int target = format == GL_RGBA || format == GL_BGRA ? 4 : 3;
    *outFormat = target == 4 ? GL_RGBA : GL_RGB;
    const size_t alignment = size_t(layer.unpackAlignment > 0 ? layer.unpackAlignment : 4);
    // Rows start on multiples of the alignment: 3 RGB pixels at alignment 4 take 9 bytes, rounded
    // up to 12. Each row's start is computed from its index, so the padding is skipped and never
    // copied.
    const size_t rowBytes = (size_t(width) * size_t(source) + alignment - 1) / alignment * alignment;
    const bool swap = format == GL_BGR_EXT || format == GL_BGRA;
    out->resize(size_t(width) * size_t(height) * size_t(target));
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint8_t* d = out->data();
    for (GLsizei row = 0; row < height; ++row) {
        const uint8_t* s = bytes + size_t(row) * rowBytes;
        for (GLsizei x = 0; x < width; ++x, s += source, d += target) {
            if (source == 1) {
                // A grey value goes into all three channels.
                d[0] = d[1] = d[2] = s[0];
                continue;
            }
            // Blue-green-red input swaps its first and third bytes; green and alpha stay where
            // they are.
            d[0] = swap ? s[2] : s[0];
            d[1] = s[1];
            d[2] = swap ? s[0] : s[2];
            if (target == 4)
                d[3] = s[3];
        }
    }
    return true;
}

// Uploads one level of tight pixels. It sets an alignment of 1 and then restores
// layer.unpackAlignment, so later uploads still see the value the program set.
void uploadLevel(GLint level, GLenum format, GLsizei width, GLsizei height, const uint8_t* pixels)
{
    // The repacked rows are tight.
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The internal format is the same enum as format, as WebGL 1 requires.
    emscripten_glTexImage2D(GL_TEXTURE_2D, level, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, layer.unpackAlignment);
}

// Records level 0's size, tight pixels and component count in the bound texture's record.
void noteImage(GLsizei width, GLsizei height, const std::vector<uint8_t>& pixels, int components)
{
    TextureRecord& texture = textureRecord(layer.boundTexture);
    texture.hasImage = true;
    texture.width = width;
    texture.height = height;
    texture.pixels = pixels;
    texture.components = components;
}

// GLU's halving: each texel is the rounded mean of the 2 x 2 (or, once a side
// is down to one, 2 x 1) texels above it.
void halve(const std::vector<uint8_t>& source, int width, int height, int components, std::vector<uint8_t>* out,
           int* outWidth, int* outHeight)
{
    // A side of one stays one; an odd side drops its last column or row. For example, 5 becomes 2,
    // which reads columns 0 to 3.
    const int w = width > 1 ? width / 2 : 1;
    const int h = height > 1 ? height / 2 : 1;
    out->assign(size_t(w) * size_t(h) * size_t(components), 0);
    const size_t row = size_t(width) * size_t(components);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < components; ++c) {
                // A side that is already one keeps the same index instead of doubling it.
                const size_t sx = size_t(width > 1 ? 2 * x : x), sy = size_t(height > 1 ? 2 * y : y);
                const uint8_t* s = source.data() + sy * row + sx * size_t(components) + size_t(c);
                unsigned value;
                // Adding half the divisor rounds halves up: 1, 2, 2 and 2 sum to 7, and (7 + 2) /
                // 4 gives 2.
                if (width > 1 && height > 1)
                    value = (unsigned(s[0]) + s[components] + s[row] + s[row + size_t(components)] + 2) / 4;
                else if (width > 1)
                    value = (unsigned(s[0]) + s[components] + 1) / 2;
                else
                    value = (unsigned(s[0]) + s[row] + 1) / 2;
                (*out)[(size_t(y) * size_t(w) + size_t(x)) * size_t(components) + size_t(c)] = uint8_t(value);
            }
        }
    }
    *outWidth = w;
    *outHeight = h;
}

bool isPowerOfTwo(int n)
{
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, while 12 & 11 is 8.
    return n > 0 && (n & (n - 1)) == 0;
}

// Largest power of two not above n.
int powerOfTwoBelow(int n)
{
    // For 100 this returns 64; any n below 2 returns 1.
    int p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

}  // namespace

TextureRecord& textureRecord(uint32_t name)
{
    // The first use of a name grows the table, giving every new slot GL's initial texture state.
    if (name >= layer.textures.size())
        layer.textures.resize(size_t(name) + 1, initialTexture);
    return layer.textures[name];
}

extern "C" {

void glGenTextures(GLsizei count, GLuint* textures)
{
    // Names come straight from WebGL; textureRecord makes a record only when a name is first used.
    emscripten_glGenTextures(count, textures);
}

void glDeleteTextures(GLsizei count, const GLuint* textures)
{
    settleStackedQuads();
    // Deleted names get their initial record back, so a reused name starts without an image; names
    // past the table have no record to reset.
    for (GLsizei i = 0; i < count; ++i)
        if (textures[i] < layer.textures.size())
            layer.textures[textures[i]] = initialTexture;
    emscripten_glDeleteTextures(count, textures);
}

void glBindTexture(GLenum target, GLuint texture)
{
    settleStackedQuads();
    // Other targets are ignored entirely: the binding and the record stay as they were.
    if (target != GL_TEXTURE_2D)
        return;
    // This name selects the record that later parameters and uploads update.
    layer.boundTexture = texture;
    emscripten_glBindTexture(target, texture);
}

void glTexParameteri(GLenum target, GLenum name, GLint value)
{
    settleStackedQuads();
    if (target != GL_TEXTURE_2D)
        return;
    // WebGL has no GL_CLAMP: its nearest relative is clamping to the edge.
    if ((name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T) && value == GL_CLAMP)
        value = GL_CLAMP_TO_EDGE;
    TextureRecord& texture = textureRecord(layer.boundTexture);
    // The minification filter also goes into appliedMinFilter. Names other than these four reach
    // WebGL but are not recorded.
    if (name == GL_TEXTURE_MIN_FILTER)
        texture.minFilter = texture.appliedMinFilter = GLenum(value);
    else if (name == GL_TEXTURE_MAG_FILTER)
        texture.magFilter = GLenum(value);
    else if (name == GL_TEXTURE_WRAP_S)
        texture.wrapS = GLenum(value);
    else if (name == GL_TEXTURE_WRAP_T)
        texture.wrapT = GLenum(value);
    emscripten_glTexParameteri(target, name, value);
}

void glTexParameterf(GLenum target, GLenum name, GLfloat value)
{
    // Truncates to an integer; enum values arrive intact because they are whole numbers.
    glTexParameteri(target, name, GLint(value));
}

void glPixelStorei(GLenum name, GLint value)
{
    if (name == GL_UNPACK_ALIGNMENT) {
        // Other alignments are dropped without reaching WebGL, so layer.unpackAlignment only ever
        // takes 1, 2, 4 or 8 here. Pixel-store names other than the two alignments are ignored.
        if (value != 1 && value != 2 && value != 4 && value != 8)
            return;
        layer.unpackAlignment = value;
        emscripten_glPixelStorei(name, value);
    } else if (name == GL_PACK_ALIGNMENT) {
        emscripten_glPixelStorei(name, value);
    }
}

void glTexImage2D(GLenum target, GLint level, GLint, GLsizei width, GLsizei height, GLint border, GLenum format,
                  GLenum type, const GLvoid* pixels)
{
    settleStackedQuads();
    // Refused uploads return silently and change neither WebGL nor the record.
    if (target != GL_TEXTURE_2D || border != 0 || type != GL_UNSIGNED_BYTE)
        return;
    std::vector<uint8_t> tight;
    GLenum tightFormat = GL_RGB;
    if (!unpackPixels(format, width, height, pixels, &tight, &tightFormat))
        return;
    uploadLevel(level, tightFormat, width, height, tight.data());
    // Only level 0 is kept in the record.
    if (level == 0)
        noteImage(width, height, tight, tightFormat == GL_RGBA ? 4 : 3);
}

// Returns 0 on success, GLU_INVALID_ENUM for a wrong target or type, and GLU_INVALID_VALUE when
// unpackPixels refuses the input.
GLint gluBuild2DMipmaps(GLenum target, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        const void* data)
{
    settleStackedQuads();
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE)
        return GLU_INVALID_ENUM;
    std::vector<uint8_t> level;
    GLenum levelFormat = GL_RGB;
    if (!unpackPixels(GLenum(format), width, height, data, &level, &levelFormat))
        return GLU_INVALID_VALUE;
    const int components = levelFormat == GL_RGBA ? 4 : 3;
    int w = width, h = height;
    // Resampling picks the nearest texel: 100 x 60 becomes 64 x 32, and scaled texel (63, 31)
    // takes source texel (6300 / 64, 1860 / 32), which is (98, 58).
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) {
        // Picked to the nearest smaller power of two: the demo's pictures
        // never need it.
        const int pw = powerOfTwoBelow(w), ph = powerOfTwoBelow(h);
        std::vector<uint8_t> scaled(size_t(pw) * size_t(ph) * size_t(components));
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                std::memcpy(&scaled[(size_t(y) * size_t(pw) + size_t(x)) * size_t(components)],
                            &level[(size_t(y * h / ph) * size_t(w) + size_t(x * w / pw)) * size_t(components)],
                            size_t(components));
        level.swap(scaled);
        w = pw, h = ph;
    }
    // The record holds the resampled size, not the size the caller passed.
    noteImage(w, h, level, components);
    std::vector<uint8_t> next;
    // Uploads continue until 1 x 1: 64 x 32 gives seven levels, numbered 0 to 6.
    for (GLint index = 0;; ++index) {
        uploadLevel(index, levelFormat, w, h, level.data());
        if (w == 1 && h == 1)
            break;
        // halve writes into next and shrinks w and h; the swap makes the halved level the source
        // of the next round.
        halve(level, w, h, components, &next, &w, &h);
        level.swap(next);
    }
    return 0;
}

}  // extern "C"
