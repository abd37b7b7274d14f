// The CPU region: between its brackets the layer's draws go to the CPU
// rasteriser instead of WebGL. A software WebGL pays for every line it sets
// up; a wire object of some ten thousand lines costs it far more than
// drawing them here and putting the result on screen as one picture: the
// box the drawing covers goes up as one texture upload and down as one quad.
// The frame under the region is known (the caller's backdrop), so nothing is
// read back from the GPU. Only a WebGL that draws in software gains: on a
// GPU the lines cost next to nothing and the region is not taken.
#include "platform/web/gl11_layer.h"
#include "platform/web/gl11_raster.h"
#include "platform/web/gl11_state.h"
#include "platform/web/webgl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <emscripten.h>

namespace {

constexpr int rgbaBytes = 4;

struct CpuRegion {
    bool rendererKnown, softwareRenderer;  // what WebGL draws with, asked once
    bool open;
    Gl11Backdrop backdrop;  // its picture is the caller's, valid while open
    bool backdropValid;     // the target holds this backdrop outside the drawn box
    RasterTarget target;
    // The box drawn by the last region, to be put back to the backdrop.
    int32_t drawnLeft, drawnBottom, drawnRight, drawnTop;
    std::vector<RasterVertex> projected;  // vertices under the current matrices
    RasterPen pen, twicePen;
    std::vector<uint8_t> staging;     // the box's rows, tight, for the upload
    bool warned;
    // What puts the picture on screen.
    bool tried;
    PlacedPictureProgram placed;
    GLuint vertexBuffer, indexBuffer, texture;
    int32_t textureWidth, textureHeight;
};
CpuRegion region;

// Whether the current WebGL context draws in software (the browser's
// fallback renderer, as on a machine without a GPU or in a headless test).
EM_JS(int, webglDrawsInSoftware, (), {
    var gl = GLctx;
    if (!gl)
        return 0;
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    var renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    return /SwiftShader|llvmpipe|softpipe|software/i.test(renderer) ? 1 : 0;
});

void warnOnce(const char* what)
{
    if (region.warned)
        return;
    region.warned = true;
    std::fprintf(stderr, "GL layer: the CPU region leaves out %s\n", what);
}

bool sameBackdrop(const Gl11Backdrop& a, const Gl11Backdrop& b)
{
    return std::memcmp(a.color, b.color, sizeof a.color) == 0 && a.picture == b.picture && a.pictureX == b.pictureX &&
           a.pictureY == b.pictureY && a.pictureWidth == b.pictureWidth && a.pictureHeight == b.pictureHeight;
}

// Puts the backdrop back into rows bottom..top, columns left..right of the
// target, with the farthest depth.
void restoreBackdrop(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    RasterTarget& t = region.target;
    const Gl11Backdrop& b = region.backdrop;
    left = std::max(left, 0), bottom = std::max(bottom, 0);
    right = std::min(right, t.width - 1), top = std::min(top, t.height - 1);
    if (left > right || bottom > top)
        return;
    const size_t count = size_t(right - left + 1);
    for (int32_t y = bottom; y <= top; ++y) {
        const size_t rowStart = size_t(y) * size_t(t.width);
        uint8_t* row = &t.color[(rowStart + size_t(left)) * rgbaBytes];
        for (size_t x = 0; x < count; ++x)
            std::memcpy(row + x * rgbaBytes, b.color, rgbaBytes);
        std::fill(t.depth.begin() + std::ptrdiff_t(rowStart + size_t(left)),
                  t.depth.begin() + std::ptrdiff_t(rowStart + size_t(right) + 1), farthestDepth);
        if (b.picture == nullptr || y < b.pictureY || y >= b.pictureY + b.pictureHeight)
            continue;
        const int32_t from = std::max(left, b.pictureX), to = std::min(right, b.pictureX + b.pictureWidth - 1);
        if (from > to)
            continue;
        const uint8_t* source =
            b.picture + (size_t(y - b.pictureY) * size_t(b.pictureWidth) + size_t(from - b.pictureX)) * rgbaBytes;
        std::memcpy(&t.color[(rowStart + size_t(from)) * rgbaBytes], source, size_t(to - from + 1) * rgbaBytes);
    }
}

RasterFactor rasterFactorOf(GLenum factor, bool* known)
{
    switch (factor) {
    case GL_ZERO: return RasterFactor::zero;
    case GL_ONE: return RasterFactor::one;
    case GL_SRC_ALPHA: return RasterFactor::sourceAlpha;
    case GL_ONE_MINUS_SRC_ALPHA: return RasterFactor::oneMinusSourceAlpha;
    default: *known = false; return RasterFactor::zero;
    }
}

uint8_t colorLevel(float c)
{
    return uint8_t(std::lround(std::min(std::max(c, 0.0f), 1.0f) * 255.0f));
}

// The state of a draw in the region, but for its colour; false when the
// region cannot draw it.
bool regionState(RasterState* s)
{
    const bool textured = layer.texturing && layer.boundTexture < layer.textures.size() &&
                          layer.textures[layer.boundTexture].hasImage;
    if (layer.lighting || textured || layer.fog) {
        warnOnce("lit, textured or fogged drawing");
        return false;
    }
    if (layer.depthTest && layer.depthFunc != GL_LESS && layer.depthFunc != GL_LEQUAL) {
        warnOnce("depth tests other than GL_LESS and GL_LEQUAL");
        return false;
    }
    bool known = true;
    *s = RasterState{};
    s->viewportX = layer.viewportX;
    s->viewportY = layer.viewportY;
    s->viewportWidth = layer.viewportWidth;
    s->viewportHeight = layer.viewportHeight;
    s->blending = layer.blending;
    s->source = rasterFactorOf(layer.blendSource, &known);
    s->destination = rasterFactorOf(layer.blendDestination, &known);
    if (layer.blending && !known) {
        warnOnce("blending with factors that depend on the destination");
        return false;
    }
    s->depthTest = layer.depthTest;
    s->depthWrites = layer.depthWrites;
    s->depthPassesEqual = layer.depthFunc == GL_LEQUAL;
    return true;
}

void setColor(RasterState* s, const float* color)
{
    for (int k = 0; k < 4; ++k)
        s->color[k] = colorLevel(color[k]);
}

// Projects vertices first..last of g into region.projected (indexed alike).
void projectVertices(const LayerGeometry& g, const RasterState& state, size_t first, size_t last)
{
    float clip[16];
    multiplyMatrices(layer.projection.matrices[layer.projection.top], layer.modelview.matrices[layer.modelview.top],
                     clip);
    if (region.projected.size() < g.vertices.size())
        region.projected.resize(g.vertices.size());
    for (size_t v = first; v <= last; ++v)
        region.projected[v] = rasterVertexOf(state, clipVertexOf(clip, g.vertices[v].position));
}

bool sameColor(const LayerVertex& a, const LayerVertex& b)
{
    return std::memcmp(a.color, b.color, sizeof a.color) == 0;
}

// Projects the vertices that indices[0..count) name; false when one lies
// past the geometry.
bool projectIndexed(const LayerGeometry& g, const RasterState& state, const uint16_t* indices, size_t count)
{
    size_t low = indices[0], high = indices[0];
    for (size_t i = 1; i < count; ++i) {
        low = std::min<size_t>(low, indices[i]);
        high = std::max<size_t>(high, indices[i]);
    }
    if (high >= g.vertices.size())
        return false;
    projectVertices(g, state, low, high);
    return true;
}

// Draws indices[0..count) of g as lines or triangles; with own colours,
// each primitive takes its vertices' one colour.
void drawIndices(const LayerGeometry& g, const uint16_t* indices, size_t count, bool lines, bool ownColor)
{
    RasterState state;
    if (count == 0 || !regionState(&state) || !projectIndexed(g, state, indices, count))
        return;
    if (!ownColor) {
        setColor(&state, layer.color);
        makeRasterPen(&region.pen, state);
    }
    const size_t corners = lines ? 2 : 3;
    const float* penColor = nullptr;
    const std::vector<RasterVertex>& p = region.projected;
    for (size_t i = 0; i + corners <= count; i += corners) {
        const LayerVertex& first = g.vertices[indices[i]];
        if (ownColor) {
            if (!sameColor(first, g.vertices[indices[i + 1]]) ||
                (!lines && !sameColor(first, g.vertices[indices[i + 2]]))) {
                warnOnce("primitives whose colour changes from corner to corner");
                continue;
            }
            if (penColor == nullptr || std::memcmp(penColor, first.color, sizeof first.color) != 0) {
                setColor(&state, first.color);
                makeRasterPen(&region.pen, state);
                penColor = first.color;
            }
        }
        if (lines)
            rasterLine(&region.target, state, region.pen, p[indices[i]], p[indices[i + 1]]);
        else
            rasterTriangle(&region.target, state, region.pen, p[indices[i]], p[indices[i + 1]], p[indices[i + 2]]);
    }
}

// Draws a list step's lines as pairs: those that come once, then those that
// two polygons share, each such edge both ways in one go.
void drawPairedLines(const DisplayList& list, const ListStep& step)
{
    const LayerGeometry& g = list.geometry;
    const int32_t first = std::min(step.onceFirst, step.twiceFirst);
    const int32_t count = step.onceCount + step.twiceCount;
    RasterState state;
    if (count <= 0 || size_t(first) + size_t(count) > list.paired.size() || !regionState(&state) ||
        !projectIndexed(g, state, &list.paired[size_t(first)], size_t(count)))
        return;
    setColor(&state, step.own.color ? g.vertices[list.paired[size_t(first)]].color : layer.color);
    makeRasterPen(&region.pen, state);
    makeTwiceRasterPen(&region.twicePen, region.pen);
    const std::vector<RasterVertex>& p = region.projected;
    for (int32_t i = step.onceFirst; i + 1 < step.onceFirst + step.onceCount; i += 2)
        rasterLine(&region.target, state, region.pen, p[list.paired[size_t(i)]], p[list.paired[size_t(i) + 1]]);
    for (int32_t i = step.twiceFirst; i + 1 < step.twiceFirst + step.twiceCount; i += 2)
        rasterLineTwice(&region.target, state, region.pen, region.twicePen, p[list.paired[size_t(i)]],
                        p[list.paired[size_t(i) + 1]]);
}

bool sameColorThroughout(const LayerGeometry& g, const std::vector<uint16_t>& indices, int32_t first, int32_t count)
{
    for (int32_t i = first + 1; i < first + count; ++i)
        if (!sameColor(g.vertices[indices[size_t(first)]], g.vertices[indices[size_t(i)]]))
            return false;
    return true;
}

// The program, buffers and texture that put the picture on screen; false
// when they cannot be had.
// Links the program and makes the buffers, once; false when they cannot be
// had.
bool makePresentationObjects()
{
    if (!region.tried) {
        region.tried = true;
        region.placed = linkPlacedPictureProgram();
        if (region.placed.program == 0) {
            std::fprintf(stderr, "GL layer: the CPU region's program does not link\n");
            return false;
        }
        GLuint buffers[2];
        emscripten_glGenBuffers(2, buffers);
        region.vertexBuffer = buffers[0];
        region.indexBuffer = buffers[1];
        static const uint16_t corners[6] = {0, 1, 2, 0, 2, 3};
        bindIndexBuffer(region.indexBuffer);
        emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof corners), corners, GL_STATIC_DRAW);
        emscripten_glGenTextures(1, &region.texture);
    }
    return region.placed.program != 0;
}

bool preparePresentation()
{
    if (!makePresentationObjects())
        return false;
    const RasterTarget& t = region.target;
    if (region.textureWidth != t.width || region.textureHeight != t.height) {
        emscripten_glBindTexture(GL_TEXTURE_2D, region.texture);
        emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        emscripten_glBindTexture(GL_TEXTURE_2D, layer.boundTexture);
        region.textureWidth = t.width;
        region.textureHeight = t.height;
    }
    return true;
}

// Uploads the drawn box and draws it over the frame, texel for pixel,
// without blending or depth.
void presentBox()
{
    const RasterTarget& t = region.target;
    if (t.boxRight < t.boxLeft || !preparePresentation())
        return;
    const int32_t width = t.boxRight - t.boxLeft + 1, height = t.boxTop - t.boxBottom + 1;
    region.staging.resize(size_t(width) * size_t(height) * rgbaBytes);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&region.staging[size_t(y) * size_t(width) * rgbaBytes],
                    &t.color[(size_t(t.boxBottom + y) * size_t(t.width) + size_t(t.boxLeft)) * rgbaBytes],
                    size_t(width) * rgbaBytes);
    emscripten_glBindTexture(GL_TEXTURE_2D, region.texture);
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, rgbaBytes);
    emscripten_glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                               region.staging.data());
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, layer.unpackAlignment);

    // The box's corners on pixel edges, in clip coordinates.
    const auto clipX = [&](int32_t x) { return 2.0f * float(x) / float(t.width) - 1.0f; };
    const auto clipY = [&](int32_t y) { return 2.0f * float(y) / float(t.height) - 1.0f; };
    const float x0 = clipX(t.boxLeft), x1 = clipX(t.boxRight + 1);
    const float y0 = clipY(t.boxBottom), y1 = clipY(t.boxTop + 1);
    const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    bindArrayBuffer(region.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof corners), corners, GL_STREAM_DRAW);
    bindIndexBuffer(region.indexBuffer);
    useLayerProgram(region.placed.program);
    emscripten_glUniform1i(region.placed.picture, 0);
    const float placement[4] = {float(layer.viewportX + t.boxLeft), float(layer.viewportY + t.boxBottom),
                                1.0f / float(region.textureWidth), 1.0f / float(region.textureHeight)};
    emscripten_glUniform4fv(region.placed.placement, 1, placement);
    // Slots the fixed-function draws use and this program does not: left
    // on, they would point past the end of this draw's buffer.
    for (GLuint slot = 1; slot <= 3; ++slot)
        emscripten_glDisableVertexAttribArray(slot);
    emscripten_glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (layer.blending)
        emscripten_glDisable(GL_BLEND);
    if (layer.depthTest)
        emscripten_glDisable(GL_DEPTH_TEST);
    if (layer.cullingFaces)
        emscripten_glDisable(GL_CULL_FACE);
    emscripten_glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    if (layer.blending)
        emscripten_glEnable(GL_BLEND);
    if (layer.depthTest)
        emscripten_glEnable(GL_DEPTH_TEST);
    if (layer.cullingFaces)
        emscripten_glEnable(GL_CULL_FACE);
    emscripten_glBindTexture(GL_TEXTURE_2D, layer.boundTexture);
}

}  // namespace

bool cpuRegionOpen()
{
    return region.open;
}

void forgetCpuRegion()
{
    region.open = false;
    region.rendererKnown = false;
    region.backdropValid = false;
    region.tried = false;
    region.placed = PlacedPictureProgram{};
    region.vertexBuffer = region.indexBuffer = region.texture = 0;
    region.textureWidth = region.textureHeight = 0;
}

void prepareCpuRegion()
{
    region.softwareRenderer = webglDrawsInSoftware() != 0;
    region.rendererKnown = true;
    if (region.softwareRenderer)
        makePresentationObjects();
}

bool beginGl11CpuRegion(const Gl11Backdrop& backdrop)
{
    if (region.open || !layer.ready || !layer.rasterising || layer.inPrimitive || layer.compilingList != 0 ||
        layer.viewportWidth <= 0 || layer.viewportHeight <= 0)
        return false;
    if (!region.rendererKnown) {
        region.softwareRenderer = webglDrawsInSoftware() != 0;
        region.rendererKnown = true;
    }
    if (!region.softwareRenderer)
        return false;
    settleStackedQuads();
    RasterTarget& t = region.target;
    const bool resized = t.width != layer.viewportWidth || t.height != layer.viewportHeight;
    if (resized)
        resizeRasterTarget(&t, layer.viewportWidth, layer.viewportHeight);
    const bool whole = resized || !region.backdropValid || !sameBackdrop(region.backdrop, backdrop);
    region.backdrop = backdrop;
    if (whole)
        restoreBackdrop(0, 0, t.width - 1, t.height - 1);
    else
        restoreBackdrop(region.drawnLeft, region.drawnBottom, region.drawnRight, region.drawnTop);
    region.backdropValid = true;
    emptyRasterBox(&t);
    region.open = true;
    return true;
}

void endGl11CpuRegion()
{
    if (!region.open)
        return;
    region.open = false;
    presentBox();
    const RasterTarget& t = region.target;
    region.drawnLeft = t.boxLeft;
    region.drawnBottom = t.boxBottom;
    region.drawnRight = t.boxRight;
    region.drawnTop = t.boxTop;
}

void drawImmediateOnCpu(const LayerGeometry& g, const std::vector<uint16_t>& indices, bool lines)
{
    drawIndices(g, indices.data(), indices.size(), lines, true);
}

void drawListStepOnCpu(const DisplayList& list, const ListStep& step, bool lines)
{
    const LayerGeometry& g = list.geometry;
    const std::vector<uint16_t>& indices = lines ? g.lines : g.triangles;
    const int32_t first = lines ? step.lineFirst : step.triangleFirst;
    const int32_t count = lines ? step.lineCount : step.triangleCount;
    if (count <= 0 || size_t(first) + size_t(count) > indices.size())
        return;
    // Paired edges are drawn both ways at once, which takes one colour.
    if (lines && step.twiceCount > 0 && (!step.own.color || sameColorThroughout(g, indices, first, count)))
        drawPairedLines(list, step);
    else
        drawIndices(g, &indices[size_t(first)], size_t(count), lines, step.own.color);
}
