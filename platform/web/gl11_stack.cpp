// Stacking additive layers. A software rasteriser pays per fragment for
// rasterising, testing depth and blending; a run of immediate-mode quads
// that each cover the whole view, lie in one plane and add their textured
// colour to the frame (a destination factor of one) needs none of that more
// than once: one quad over the view whose fragment sums every layer's share
// gives the same frame, since additions clamped at 1 after each step equal
// the sum clamped once. The quads wait here until something else is drawn
// or the state changes.
//
// Where every layer spreads each texel over several pixels, the sum is
// drawn at a fraction of the resolution in each direction and stretched
// over the view with linear filtering. Magnified linearly, a texture is
// continuous and bilinear between texel centres, so the stretched sum
// departs from the full one only along the seams between texels, and there
// by a fraction of a level per pixel of the texel's size. The spacing of the
// reduced view's pixels is held to a fixed share of the narrowest texel's
// width, which bounds that departure alike at every reduction. The samples,
// which cost a software rasteriser most, fall with the square of the
// spacing.
#include "platform/web/gl11_state.h"
#include "platform/web/webgl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int maxStackedQuads = 8;
// Tolerance of the plane and shape checks, relative to the quad's size.
constexpr float shapeTolerance = 1e-4f;
constexpr float minimumW = 1e-6f;
// The reductions of the sum's resolution, largest first: the spacing of the
// reduced view's pixels, in pixels of the viewport. Taking a reduction r
// needs every layer to spread a texel over at least r times
// pixelsPerTexelPerReduction pixels along any direction. Past the largest,
// stretching the sum over the view costs far more than summing it; steps
// finer than these would remake the reduced view too often as a zoom goes.
constexpr float reductions[] = {8.0f, 6.0f, 5.0f, 4.0f, 3.5f, 3.0f, 2.5f, 2.0f};
constexpr int reductionCount = int(sizeof reductions / sizeof reductions[0]);
constexpr float pixelsPerTexelPerReduction = 2.0f;
constexpr float unknownScale = 1e30f;

struct StackedQuad {
    LayerVertex vertices[4];
    float modelview[16], projection[16];
    float eye[4][3];  // the vertices in eye space
    bool magnified;
    float texelsPerPixel;  // at most, along any direction (unknownScale when not worked out)
};

struct QuadStack {
    int count;
    StackedQuad quads[maxStackedQuads];
    float plane[4];  // the first quad's plane in eye space: n . p = d
    bool settling;
};

QuadStack stack;

// Programs by the number of layers, made when first needed.
struct StackProgram {
    bool tried;  // a program that would not link is not tried again
    GLuint program;
    GLint modelview, projection, picture, colors, sourceFactor, viewScale;
};
StackProgram stackPrograms[maxStackedQuads + 1];

// The sum at reduced resolution: the texture and framebuffer of each
// reduction (in the order of reductions), and the program that stretches
// the sum over the view.
struct ReducedView {
    GLuint texture, framebuffer;
    int32_t width, height;
    bool broken;  // the framebuffer would not complete: never tried again
};
struct ReducedViews {
    ReducedView views[reductionCount];
    bool tried;
    PlacedPictureProgram placed;
    uint32_t vertexBuffer;
};
ReducedViews reduced;

// Vertex of the stacked draw: the first quad's position and every layer's
// texture coordinate there.
struct StackVertex {
    float position[3];
    float texCoords[maxStackedQuads][2];
};

uint32_t stackVertexBuffer, stackIndexBuffer;

void transform(const float* m, const float* p, float* out, int rows)
{
    for (int row = 0; row < rows; ++row)
        out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
}

float dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool sourceOnlyFactor(GLenum factor)
{
    return factor == GL_ZERO || factor == GL_ONE || factor == GL_SRC_ALPHA || factor == GL_ONE_MINUS_SRC_ALPHA;
}

// Whether the state lets a quad join a stack: additive blending with a
// factor of the fragment alone, a depth test that every layer in one plane
// passes alike, and nothing but texturing between the colour and the blend.
bool stackableState()
{
    if (!layer.blending || layer.blendDestination != GL_ONE || !sourceOnlyFactor(layer.blendSource))
        return false;
    if (layer.lighting || layer.fog || !layer.texturing || layer.boundTexture >= layer.textures.size() ||
        !layer.textures[layer.boundTexture].hasImage)
        return false;
    const GLenum f = layer.depthFunc;
    return !layer.depthTest || f == GL_LEQUAL || f == GL_GEQUAL || f == GL_EQUAL || f == GL_ALWAYS;
}

// Texels per pixel of a quad seen face on (the same depth at every corner,
// so that window position and texture coordinate are affine in each other):
// the Frobenius norm of the map from pixels to texels, which bounds its
// stretch along any direction. unknownScale for any other quad.
float texelsPerPixel(const float window[4][2], const float* w, const LayerVertex* vertices)
{
    for (int k = 1; k < 4; ++k)
        if (std::fabs(w[k] - w[0]) > shapeTolerance * std::fabs(w[0]))
            return unknownScale;
    if (layer.boundTexture >= layer.textures.size())
        return unknownScale;
    const TextureRecord& texture = layer.textures[layer.boundTexture];
    const float pixels[2] = {0.5f * float(layer.viewportWidth), 0.5f * float(layer.viewportHeight)};
    const float size[2] = {float(texture.width), float(texture.height)};
    // Columns: the edges from corner 0 to corners 1 and 3, in pixels and in texels.
    float d[2][2], t[2][2];
    for (int e = 0; e < 2; ++e) {
        const int k = e == 0 ? 1 : 3;
        for (int axis = 0; axis < 2; ++axis) {
            d[axis][e] = (window[k][axis] - window[0][axis]) * pixels[axis];
            t[axis][e] = (vertices[k].texCoord[axis] - vertices[0].texCoord[axis]) * size[axis];
        }
    }
    const float determinant = d[0][0] * d[1][1] - d[0][1] * d[1][0];
    if (determinant == 0.0f)
        return unknownScale;
    const float inverse[2][2] = {{d[1][1] / determinant, -d[0][1] / determinant},
                                 {-d[1][0] / determinant, d[0][0] / determinant}};
    float norm = 0;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const float j = t[row][0] * inverse[0][column] + t[row][1] * inverse[1][column];
            norm += j * j;
        }
    return std::sqrt(norm);
}

// Fills a stacked quad from the immediate batch when it is one flat
// parallelogram of one colour, with affine texture coordinates, in front of
// the eye and covering the whole view.
bool takeQuad(const LayerGeometry& g, StackedQuad* q)
{
    if (g.vertices.size() != 4 || g.triangles.size() != 6 || layer.viewportWidth <= 0 || layer.viewportHeight <= 0)
        return false;
    const float* modelview = layer.modelview.matrices[layer.modelview.top];
    const float* projection = layer.projection.matrices[layer.projection.top];
    std::memcpy(q->modelview, modelview, sizeof q->modelview);
    std::memcpy(q->projection, projection, sizeof q->projection);
    float window[4][2];
    float w[4];
    for (int k = 0; k < 4; ++k) {
        q->vertices[k] = g.vertices[k];
        if (std::memcmp(g.vertices[k].color, g.vertices[0].color, sizeof g.vertices[0].color) != 0)
            return false;
        transform(modelview, g.vertices[k].position, q->eye[k], 3);
        float clip[4];
        const float eye1[4] = {q->eye[k][0], q->eye[k][1], q->eye[k][2], 1.0f};
        transform(projection, eye1, clip, 4);
        if (!(clip[3] > minimumW))
            return false;
        window[k][0] = clip[0] / clip[3];
        window[k][1] = clip[1] / clip[3];
        w[k] = clip[3];
    }
    q->texelsPerPixel = texelsPerPixel(window, w, q->vertices);
    // A parallelogram (the fourth corner opposite the second) with texture
    // coordinates that follow it.
    float size = 0;
    for (int axis = 0; axis < 3; ++axis)
        size = std::max({size, std::fabs(q->eye[1][axis] - q->eye[0][axis]), std::fabs(q->eye[3][axis] - q->eye[0][axis])});
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(q->eye[2][axis] - (q->eye[1][axis] + q->eye[3][axis] - q->eye[0][axis])) > shapeTolerance * size)
            return false;
    for (int c = 0; c < 2; ++c) {
        const float* t0 = q->vertices[0].texCoord;
        const float expected = q->vertices[1].texCoord[c] + q->vertices[3].texCoord[c] - t0[c];
        if (std::fabs(q->vertices[2].texCoord[c] - expected) > shapeTolerance * (1.0f + std::fabs(expected)))
            return false;
    }
    // Every corner of the view inside the quad as the view shows it (in
    // normalised device coordinates, where the view is [-1, 1]^2).
    float turn = 0;
    for (int k = 0; k < 4; ++k) {
        const float* a = window[k];
        const float* b = window[(k + 1) % 4];
        const float edge = (b[0] - a[0]) * (window[(k + 2) % 4][1] - a[1]) - (b[1] - a[1]) * (window[(k + 2) % 4][0] - a[0]);
        if (edge == 0.0f || (turn != 0.0f && (edge > 0) != (turn > 0)))
            return false;
        turn = edge;
    }
    for (int corner = 0; corner < 4; ++corner) {
        const float x = corner & 1 ? 1.0f : -1.0f, y = corner & 2 ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k) {
            const float* a = window[k];
            const float* b = window[(k + 1) % 4];
            const float side = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
            if (!(turn > 0 ? side > 0 : side < 0))
                return false;
        }
    }
    return true;
}

void planeOf(const StackedQuad& q, float* plane)
{
    float u[3], v[3];
    for (int axis = 0; axis < 3; ++axis) {
        u[axis] = q.eye[1][axis] - q.eye[0][axis];
        v[axis] = q.eye[3][axis] - q.eye[0][axis];
    }
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(dot3(n, n));
    for (int axis = 0; axis < 3; ++axis)
        plane[axis] = length > 0 ? n[axis] / length : 0.0f;
    plane[3] = dot3(plane, q.eye[0]);
}

bool onPlane(const StackedQuad& q, const float* plane)
{
    float size = 0;
    for (int k = 0; k < 4; ++k)
        size = std::max(size, std::sqrt(dot3(q.eye[k], q.eye[k])));
    for (int k = 0; k < 4; ++k)
        if (std::fabs(dot3(plane, q.eye[k]) - plane[3]) > shapeTolerance * (1.0f + size))
            return false;
    return true;
}

// Layer q's texture coordinate at eye point p of the shared plane.
void texCoordAt(const StackedQuad& q, const float* p, float* out)
{
    float u[3], v[3], d[3];
    for (int axis = 0; axis < 3; ++axis) {
        u[axis] = q.eye[1][axis] - q.eye[0][axis];
        v[axis] = q.eye[3][axis] - q.eye[0][axis];
        d[axis] = p[axis] - q.eye[0][axis];
    }
    const double uu = dot3(u, u), uv = dot3(u, v), vv = dot3(v, v), du = dot3(d, u), dv = dot3(d, v);
    const double determinant = uu * vv - uv * uv;
    const double alpha = determinant != 0 ? (du * vv - dv * uv) / determinant : 0;
    const double beta = determinant != 0 ? (dv * uu - du * uv) / determinant : 0;
    for (int c = 0; c < 2; ++c) {
        const double t0 = q.vertices[0].texCoord[c];
        out[c] = float(t0 + alpha * (q.vertices[1].texCoord[c] - t0) + beta * (q.vertices[3].texCoord[c] - t0));
    }
}

const char* const stackVertexSource = R"(
attribute vec3 position;
attribute vec4 texCoords01;
attribute vec4 texCoords23;
attribute vec4 texCoords45;
attribute vec4 texCoords67;
uniform mat4 modelview;
uniform mat4 projection;
uniform vec2 viewScale;  // of the drawn view over the viewport, from its lower left corner
varying vec4 layers01;
varying vec4 layers23;
varying vec4 layers45;
varying vec4 layers67;
void main() {
    vec4 p = projection * (modelview * vec4(position, 1.0));
    gl_Position = vec4((p.xy + p.w) * viewScale - p.w, p.zw);
    layers01 = texCoords01;
    layers23 = texCoords23;
    layers45 = texCoords45;
    layers67 = texCoords67;
}
)";

const char* const stackFragmentSource = R"(
uniform sampler2D picture;
uniform vec4 colors[LAYERS];
uniform vec2 sourceFactor;  // a + b * alpha
varying vec4 layers01;
varying vec4 layers23;
varying vec4 layers45;
varying vec4 layers67;
vec3 share(vec4 color, vec2 point) {
    vec4 c = clamp(color * texture2D(picture, point), 0.0, 1.0);
    return c.rgb * (sourceFactor.x + sourceFactor.y * c.a);
}
void main() {
    vec3 sum = share(colors[0], layers01.xy) + share(colors[1], layers01.zw);
#if LAYERS > 2
    sum += share(colors[2], layers23.xy);
#endif
#if LAYERS > 3
    sum += share(colors[3], layers23.zw);
#endif
#if LAYERS > 4
    sum += share(colors[4], layers45.xy);
#endif
#if LAYERS > 5
    sum += share(colors[5], layers45.zw);
#endif
#if LAYERS > 6
    sum += share(colors[6], layers67.xy);
#endif
#if LAYERS > 7
    sum += share(colors[7], layers67.zw);
#endif
    gl_FragColor = vec4(sum, 1.0);
}
)";

StackProgram* stackProgram(int layers)
{
    StackProgram& p = stackPrograms[layers];
    if (p.tried)
        return p.program != 0 ? &p : nullptr;
    p.tried = true;
    const std::string header = "precision highp float;\n#define LAYERS " + std::to_string(layers) + "\n";
    static const char* const attributes[] = {"position", "texCoords01", "texCoords23", "texCoords45", "texCoords67"};
    p.program = linkLayerProgram(header + stackVertexSource, header + stackFragmentSource, attributes, 5);
    if (p.program == 0)
        return nullptr;
    p.modelview = emscripten_glGetUniformLocation(p.program, "modelview");
    p.projection = emscripten_glGetUniformLocation(p.program, "projection");
    p.picture = emscripten_glGetUniformLocation(p.program, "picture");
    p.colors = emscripten_glGetUniformLocation(p.program, "colors");
    p.sourceFactor = emscripten_glGetUniformLocation(p.program, "sourceFactor");
    p.viewScale = emscripten_glGetUniformLocation(p.program, "viewScale");
    return &p;
}

// Draws one quad of the stack as the immediate batch it came from.
void drawQuadAlone(const StackedQuad& q)
{
    LayerGeometry& g = layer.immediate;
    LayerGeometry saved;
    saved.vertices.swap(g.vertices);
    saved.triangles.swap(g.triangles);
    g.vertices.assign(q.vertices, q.vertices + 4);
    g.triangles = {0, 1, 2, 0, 2, 3};
    float* modelview = layer.modelview.matrices[layer.modelview.top];
    float* projection = layer.projection.matrices[layer.projection.top];
    float current[16], currentProjection[16];
    std::memcpy(current, modelview, sizeof current);
    std::memcpy(currentProjection, projection, sizeof currentProjection);
    std::memcpy(modelview, q.modelview, sizeof current);
    std::memcpy(projection, q.projection, sizeof currentProjection);
    bindArrayBuffer(layer.streamVertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(4 * sizeof(LayerVertex)), g.vertices.data(), GL_STREAM_DRAW);
    bindIndexBuffer(layer.streamIndexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(6 * sizeof(uint16_t)), g.triangles.data(),
                            GL_STREAM_DRAW);
    drawBatch(layer.streamVertexBuffer, layer.streamIndexBuffer, false, 0, 6, OwnAttributes{true, true, true},
              q.magnified);
    std::memcpy(modelview, current, sizeof current);
    std::memcpy(projection, currentProjection, sizeof currentProjection);
    g.vertices.swap(saved.vertices);
    g.triangles.swap(saved.triangles);
}

// The framebuffer of a reduction of the sum for the current viewport, and
// the program that stretches it; null when they cannot be had.
ReducedView* prepareReducedView(int reduction)
{
    ReducedView& view = reduced.views[reduction];
    if (view.broken)
        return nullptr;
    if (!reduced.tried) {
        reduced.tried = true;
        reduced.placed = linkPlacedPictureProgram();
        if (reduced.placed.program == 0)
            return nullptr;
        GLuint buffer = 0;
        emscripten_glGenBuffers(1, &buffer);
        reduced.vertexBuffer = buffer;
        static const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
        bindArrayBuffer(reduced.vertexBuffer);
        emscripten_glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof corners), corners, GL_STATIC_DRAW);
    }
    if (reduced.placed.program == 0)
        return nullptr;
    const float spacing = reductions[reduction];
    const int32_t width = int32_t(std::ceil(float(layer.viewportWidth) / spacing));
    const int32_t height = int32_t(std::ceil(float(layer.viewportHeight) / spacing));
    if (view.width == width && view.height == height)
        return &view;
    if (view.texture == 0) {
        emscripten_glGenTextures(1, &view.texture);
        emscripten_glGenFramebuffers(1, &view.framebuffer);
    }
    emscripten_glBindTexture(GL_TEXTURE_2D, view.texture);
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    emscripten_glBindFramebuffer(GL_FRAMEBUFFER, view.framebuffer);
    emscripten_glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, view.texture, 0);
    const bool complete = emscripten_glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    emscripten_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    emscripten_glBindTexture(GL_TEXTURE_2D, layer.boundTexture);
    if (!complete) {
        view.broken = true;
        return nullptr;
    }
    view.width = width;
    view.height = height;
    return &view;
}

// The reduction the stack may be drawn at (-1 for none): the largest whose
// texel width every layer reaches, when no depth test stands in the way
// (the reduced view has no depth).
int reductionThatFits()
{
    if (layer.depthTest || layer.viewportWidth < 2 || layer.viewportHeight < 2)
        return -1;
    for (int reduction = 0; reduction < reductionCount; ++reduction) {
        const float leastPixelsPerTexel = pixelsPerTexelPerReduction * reductions[reduction];
        bool fits = true;
        for (int i = 0; i < stack.count; ++i)
            fits = fits && stack.quads[i].texelsPerPixel * leastPixelsPerTexel <= 1.0f;
        if (fits)
            return reduction;
    }
    return -1;
}

// Draws the stack as one quad over the view.
bool drawStacked()
{
    StackProgram* p = stackProgram(stack.count);
    if (p == nullptr)
        return false;
    if (stackVertexBuffer == 0) {
        GLuint buffers[2];
        emscripten_glGenBuffers(2, buffers);
        stackVertexBuffer = buffers[0];
        stackIndexBuffer = buffers[1];
    }
    const int reduction = reductionThatFits();
    ReducedView* view = reduction >= 0 ? prepareReducedView(reduction) : nullptr;
    const bool reducedSum = view != nullptr;
    const float scale = reducedSum ? reductions[reduction] : 1.0f;
    const StackedQuad& first = stack.quads[0];
    StackVertex vertices[4] = {};
    for (int k = 0; k < 4; ++k) {
        std::memcpy(vertices[k].position, first.vertices[k].position, sizeof vertices[k].position);
        for (int i = 0; i < stack.count; ++i)
            texCoordAt(stack.quads[i], first.eye[k], vertices[k].texCoords[i]);
    }
    static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The texture's filter: magnification only when every layer magnifies.
    TextureRecord& texture = layer.textures[layer.boundTexture];
    bool magnified = true;
    for (int i = 0; i < stack.count; ++i)
        magnified = magnified && stack.quads[i].magnified;
    const GLenum filter = magnified ? texture.magFilter : texture.minFilter;
    if (texture.appliedMinFilter != filter) {
        emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
        texture.appliedMinFilter = filter;
    }
    useLayerProgram(p->program);
    emscripten_glUniformMatrix4fv(p->modelview, 1, GL_FALSE, first.modelview);
    emscripten_glUniformMatrix4fv(p->projection, 1, GL_FALSE, first.projection);
    emscripten_glUniform1i(p->picture, 0);
    float colors[maxStackedQuads][4];
    for (int i = 0; i < stack.count; ++i)
        std::memcpy(colors[i], stack.quads[i].vertices[0].color, sizeof colors[i]);
    emscripten_glUniform4fv(p->colors, stack.count, &colors[0][0]);
    const GLenum source = layer.blendSource;
    const float factor[2] = {source == GL_ONE || source == GL_ONE_MINUS_SRC_ALPHA ? 1.0f : 0.0f,
                             source == GL_SRC_ALPHA ? 1.0f : source == GL_ONE_MINUS_SRC_ALPHA ? -1.0f : 0.0f};
    emscripten_glUniform2fv(p->sourceFactor, 1, factor);
    // The reduced view covers its size times the spacing in viewport pixels:
    // a little more than the viewport where that does not divide.
    const float viewScale[2] = {reducedSum ? float(layer.viewportWidth) / (scale * float(view->width)) : 1.0f,
                                reducedSum ? float(layer.viewportHeight) / (scale * float(view->height)) : 1.0f};
    emscripten_glUniform2fv(p->viewScale, 1, viewScale);
    bindArrayBuffer(stackVertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof vertices), vertices, GL_STREAM_DRAW);
    bindIndexBuffer(stackIndexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof indices), indices, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(StackVertex);
    emscripten_glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offsetof(StackVertex, position)));
    for (GLuint slot = 1; slot <= 4; ++slot) {
        emscripten_glEnableVertexAttribArray(slot);
        emscripten_glVertexAttribPointer(
            slot, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(offsetof(StackVertex, texCoords) + (slot - 1) * 4 * sizeof(float)));
    }
    if (reducedSum) {
        // The sum alone into the reduced view, then added to the frame.
        emscripten_glBindFramebuffer(GL_FRAMEBUFFER, view->framebuffer);
        emscripten_glViewport(0, 0, view->width, view->height);
        emscripten_glDisable(GL_BLEND);
    } else {
        emscripten_glBlendFunc(GL_ONE, GL_ONE);
    }
    emscripten_glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    // Slots 2 to 4 are none of the stretching program's, and slot 4 none of
    // the fixed-function program's: left on, they would point past the end
    // of later buffers.
    emscripten_glDisableVertexAttribArray(4);
    if (reducedSum) {
        for (GLuint slot = 1; slot <= 3; ++slot)
            emscripten_glDisableVertexAttribArray(slot);
        emscripten_glBindFramebuffer(GL_FRAMEBUFFER, 0);
        emscripten_glViewport(layer.viewportX, layer.viewportY, layer.viewportWidth, layer.viewportHeight);
        emscripten_glEnable(GL_BLEND);
        emscripten_glBlendFunc(GL_ONE, GL_ONE);
        useLayerProgram(reduced.placed.program);
        emscripten_glBindTexture(GL_TEXTURE_2D, view->texture);
        emscripten_glUniform1i(reduced.placed.picture, 0);
        const float placement[4] = {float(layer.viewportX), float(layer.viewportY),
                                    1.0f / (scale * float(view->width)), 1.0f / (scale * float(view->height))};
        emscripten_glUniform4fv(reduced.placed.placement, 1, placement);
        bindArrayBuffer(reduced.vertexBuffer);
        emscripten_glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        emscripten_glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        emscripten_glBindTexture(GL_TEXTURE_2D, layer.boundTexture);
        if (!layer.blending)
            emscripten_glDisable(GL_BLEND);
    }
    emscripten_glBlendFunc(layer.blendSource, layer.blendDestination);
    return true;
}

}  // namespace

void settleStackedQuads()
{
    if (stack.count == 0 || stack.settling)
        return;
    stack.settling = true;
    forgetOccludersIfDepthMayRise();
    if (stack.count == 1 || !drawStacked())
        for (int i = 0; i < stack.count; ++i)
            drawQuadAlone(stack.quads[i]);
    stack.count = 0;
    stack.settling = false;
}

bool stackImmediateQuad(const LayerGeometry& g, bool magnified)
{
    if (stack.settling || drawingLines() || !stackableState())
        return false;
    StackedQuad quad;
    if (!takeQuad(g, &quad)) {
        settleStackedQuads();
        return false;
    }
    quad.magnified = magnified;
    if (stack.count > 0 && (!onPlane(quad, stack.plane) ||
                            std::memcmp(quad.projection, stack.quads[0].projection, sizeof quad.projection) != 0))
        settleStackedQuads();
    if (stack.count == maxStackedQuads)
        settleStackedQuads();
    if (stack.count == 0)
        planeOf(quad, stack.plane);
    stack.quads[stack.count++] = quad;
    return true;
}

void forgetStackedQuads()
{
    stack.count = 0;
    stack.settling = false;
    for (StackProgram& p : stackPrograms)
        p = StackProgram{};
    stackVertexBuffer = stackIndexBuffer = 0;
    reduced = ReducedViews{};
}
