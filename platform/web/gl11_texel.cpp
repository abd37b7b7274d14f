// One texel for a whole draw. Where every vertex of a surface has the same
// texture coordinate, the coordinate does not change from pixel to pixel,
// so GL magnifies the texture at every fragment and each one takes the same
// value: the magnification filter's at that coordinate. Looked up once here,
// it spares a software rasteriser the sampling of every fragment (the pillar
// hall's ceiling).
#include "platform/web/gl11_state.h"

#include <cmath>
#include <cstring>

namespace {

// A texel index wrapped as the texture's wrap mode says; false for a mode
// not looked up here.
bool wrapIndex(int index, int size, GLenum mode, int* out)
{
    if (mode == GL_REPEAT) {
        *out = ((index % size) + size) % size;
        return true;
    }
    if (mode == GL_CLAMP_TO_EDGE) {
        *out = index < 0 ? 0 : index >= size ? size - 1 : index;
        return true;
    }
    return false;
}

// Texel (x, y) of level 0 as RGBA in [0, 1].
void readTexel(const TextureRecord& texture, int x, int y, float* out)
{
    const uint8_t* p = &texture.pixels[(size_t(y) * size_t(texture.width) + size_t(x)) * size_t(texture.components)];
    for (int c = 0; c < 4; ++c)
        out[c] = c < texture.components ? float(p[c]) / 255.0f : 1.0f;
}

// The magnification filter's value at texture coordinate (s, t).
bool magnifiedTexel(const TextureRecord& texture, float s, float t, float* out)
{
    const int width = texture.width, height = texture.height;
    if (texture.magFilter == GL_NEAREST) {
        int x = 0, y = 0;
        if (!wrapIndex(int(std::floor(s * float(width))), width, texture.wrapS, &x) ||
            !wrapIndex(int(std::floor(t * float(height))), height, texture.wrapT, &y))
            return false;
        readTexel(texture, x, y, out);
        return true;
    }
    if (texture.magFilter != GL_LINEAR)
        return false;
    const float u = s * float(width) - 0.5f, v = t * float(height) - 0.5f;
    const float u0 = std::floor(u), v0 = std::floor(v);
    const float a = u - u0, b = v - v0;
    int x[2], y[2];
    for (int k = 0; k < 2; ++k)
        if (!wrapIndex(int(u0) + k, width, texture.wrapS, &x[k]) || !wrapIndex(int(v0) + k, height, texture.wrapT, &y[k]))
            return false;
    const float weights[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
    std::memset(out, 0, 4 * sizeof(float));
    for (int k = 0; k < 4; ++k) {
        float texel[4];
        readTexel(texture, x[k & 1], y[k >> 1], texel);
        for (int c = 0; c < 4; ++c)
            out[c] += weights[k] * texel[c];
    }
    return true;
}

}  // namespace

bool splitConstantTexel(const LayerGeometry& g, const std::vector<uint16_t>& triangles, std::vector<uint16_t>* constant,
                        std::vector<uint16_t>* rest, float* texel)
{
    if (!layer.texturing || layer.boundTexture >= layer.textures.size())
        return false;
    const TextureRecord& texture = layer.textures[layer.boundTexture];
    if (!texture.hasImage || texture.width <= 0 || texture.height <= 0 || texture.components < 3 ||
        texture.pixels.size() != size_t(texture.width) * size_t(texture.height) * size_t(texture.components))
        return false;
    const float* shared = nullptr;
    for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
        const float* first = g.vertices[triangles[i]].texCoord;
        bool same = true;
        for (size_t k = 1; k < 3; ++k)
            same = same && std::memcmp(g.vertices[triangles[i + k]].texCoord, first, 2 * sizeof(float)) == 0;
        if (same && (shared == nullptr || std::memcmp(first, shared, 2 * sizeof(float)) == 0)) {
            shared = first;
            constant->insert(constant->end(), triangles.begin() + long(i), triangles.begin() + long(i) + 3);
        } else {
            rest->insert(rest->end(), triangles.begin() + long(i), triangles.begin() + long(i) + 3);
        }
    }
    // Drawn apart, the two parts come in another order than they were given.
    if (constant->empty() || (!rest->empty() && !drawingOrderFree()))
        return false;
    return magnifiedTexel(texture, shared[0], shared[1], texel);
}
