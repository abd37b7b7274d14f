// GL 1.1 state over WebGL: switches, matrices and their stacks, current
// vertex attributes, fog, polygon mode and the list base.
#include "platform/web/gl11_layer.h"
#include "platform/web/gl11_state.h"
#include "platform/web/webgl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

LayerState layer;

namespace {

// Column-major identity that both resetStack and glLoadIdentity copy in.
constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Clear values are clamped to [0, 1] when set (NaN is taken as 0).
float clampUnit(float value)
{
    // For example, 1.5 gives 1.0 and -0.2 gives 0; NaN fails the first comparison, so it reaches
    // the 0 branch.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// Picks the stack that matrixMode names. Any mode other than projection or texture falls through
// to modelview, though glMatrixMode only ever stores one of the three.
MatrixStack& currentStack()
{
    if (layer.matrixMode == GL_PROJECTION)
        return layer.projection;
    if (layer.matrixMode == GL_TEXTURE)
        return layer.texture;
    return layer.modelview;
}

void resetStack(MatrixStack& stack)
{
    // Only slot 0 is rewritten and higher slots keep stale data; glPushMatrix copies into a slot
    // before it is used, so that data is never read.
    std::memcpy(stack.matrices[0], identity, sizeof identity);
    stack.top = 0;
}

// Switches the layer keeps; those WebGL knows go to it as well.
bool* layerSwitch(GLenum capability)
{
    // Returns a pointer into the shared layer, or nullptr for capabilities the layer does not
    // track, such as GL_DITHER or GL_POLYGON_OFFSET_FILL.
    switch (capability) {
    case GL_LIGHTING: return &layer.lighting;
    case GL_LIGHT0: return &layer.light0;
    case GL_COLOR_MATERIAL: return &layer.colorMaterial;
    case GL_TEXTURE_2D: return &layer.texturing;
    case GL_FOG: return &layer.fog;
    case GL_NORMALIZE: return &layer.normalize;
    case GL_BLEND: return &layer.blending;
    case GL_DEPTH_TEST: return &layer.depthTest;
    case GL_CULL_FACE: return &layer.cullingFaces;
    case GL_SCISSOR_TEST: return &layer.scissoring;
    default: return nullptr;
    }
}

// Blend, depth, cull and scissor are kept by both sides. Dither and polygon offset reach only
// WebGL, and lighting, fog, texturing and the rest live only in the layer.
bool webglKnows(GLenum capability)
{
    return capability == GL_BLEND || capability == GL_DEPTH_TEST || capability == GL_CULL_FACE ||
           capability == GL_SCISSOR_TEST || capability == GL_DITHER || capability == GL_POLYGON_OFFSET_FILL;
}

}  // namespace

// Returns every part of the layer to GL's start-up values: identity matrices, white colour, normal
// (0,0,1), all switches off, GL_LESS depth, ONE/ZERO blending, and EXP fog with density 1, start 0
// and end 1.
void resetGl11State()
{
    // Swapping with an empty vector gives back the storage, where clear() would keep the capacity.
    std::vector<DisplayList>().swap(layer.lists);
    forgetShapeLists();
    forgetStackedQuads();
    forgetCpuRegion();
    std::vector<TextureRecord>().swap(layer.textures);
    layer.viewportX = layer.viewportY = layer.viewportWidth = layer.viewportHeight = 0;
    std::fill(layer.clearColor, layer.clearColor + 4, 0.0f);
    layer.clearDepth = 1.0f;
    layer.immediate = LayerGeometry{};
    layer.listGeometry = LayerGeometry{};
    layer.stepPrimitives.clear();
    layer.listFolded.clear();
    layer.listPaired.clear();
    layer.ready = false;
    layer.rasterising = true;
    layer.streamVertexBuffer = layer.streamIndexBuffer = 0;
    layer.boundArrayBuffer = layer.boundIndexBuffer = 0;
    layer.matrixMode = GL_MODELVIEW;
    resetStack(layer.modelview);
    resetStack(layer.projection);
    resetStack(layer.texture);
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(layer.color, white, sizeof white);
    layer.normal[0] = 0, layer.normal[1] = 0, layer.normal[2] = 1;
    layer.texCoord[0] = 0, layer.texCoord[1] = 0;
    layer.lighting = layer.light0 = layer.colorMaterial = layer.texturing = layer.fog = layer.normalize = false;
    layer.blending = layer.depthTest = layer.cullingFaces = layer.scissoring = false;
    forgetOccluders();
    layer.depthWrites = true;
    layer.depthFunc = GL_LESS;
    layer.blendSource = GL_ONE;
    layer.blendDestination = GL_ZERO;
    layer.blendingTwice = false;
    layer.fogPerVertex = false;
    layer.constantTexel = false;
    layer.fogMode = GL_EXP;
    std::memset(layer.fogColor, 0, sizeof layer.fogColor);
    layer.fogDensity = 1.0f, layer.fogStart = 0.0f, layer.fogEnd = 1.0f;
    layer.polygonModeFront = layer.polygonModeBack = GL_FILL;
    layer.unpackAlignment = 4;
    layer.boundTexture = 0;
    // Slot 0 stays empty because compilingList == 0 means no list is being compiled, and list
    // names index lists directly.
    layer.lists.resize(1);
    layer.listBase = 0;
    layer.attribTop = 0;
    layer.inPrimitive = false;
    layer.compilingList = 0;
}

void stopGl11Layer()
{
    resetGl11State();
}

void setGl11Rasterising(bool rasterising)
{
    // Quads already gathered are settled before the switch changes, so they are handled under the
    // old setting.
    settleStackedQuads();
    layer.rasterising = rasterising;
}

float* currentMatrix()
{
    MatrixStack& stack = currentStack();
    return stack.matrices[stack.top];
}

// Computes result = a * b for column-major 4x4 matrices, so b acts on a vertex first. The product
// goes into r before the copy, which lets result alias a or b, as applyMatrix does with current.
// For example, with a the identity and b a translation, r[12] = b[12].
void multiplyMatrices(const float* a, const float* b, float* result)
{
    float r[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            r[column * 4 + row] = a[row] * b[column * 4] + a[4 + row] * b[column * 4 + 1] +
                                  a[8 + row] * b[column * 4 + 2] + a[12 + row] * b[column * 4 + 3];
    std::memcpy(result, r, sizeof r);
}

// Reads the upper-left 3x3 in column-major order, so (a, b, c) is its first row. cofactor[0..2]
// are that row's signed cofactors, and the determinant expands along it. For the identity the
// cofactors are the identity and the determinant is 1. The cofactor matrix divided by the
// determinant is the inverse transpose.
Cofactors3 upperCofactors(const float* m)
{
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    Cofactors3 result{};
    const float cofactors[9] = {e * i - f * h,    -(d * i - f * g), d * h - e * g,
                                -(b * i - c * h), a * i - c * g,    -(a * h - b * g),
                                b * f - c * e,    -(a * f - c * d), a * e - b * d};
    std::memcpy(result.cofactor, cofactors, sizeof cofactors);
    result.determinant = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
    return result;
}

// While a list is compiling, the matrix is not applied but recorded as a step of its own, after
// closeListStep ends the step in progress. Otherwise the current matrix becomes current * m, so m
// transforms vertices before what was already there.
void applyMatrix(const float* m)
{
    if (layer.compilingList != 0) {
        closeListStep();
        ListStep step{};
        step.isMatrix = true;
        std::memcpy(step.matrix, m, sizeof step.matrix);
        layer.lists[layer.compilingList].steps.push_back(step);
        return;
    }
    float* current = currentMatrix();
    multiplyMatrices(current, m, current);
}

// GL_POINT and GL_FILL both answer false here.
bool drawingLines()
{
    // The demo sets both faces alike; with mixed modes the front face's counts.
    return layer.polygonModeFront == GL_LINE;
}

void finishGl11Frame()
{
    // Pending quads go out before the frame's commands are flushed.
    settleStackedQuads();
    // The next frame starts on a new depth buffer.
    forgetOccluders();
    // Hands the frame's commands to WebGL's implementation now: left to the
    // browser, they go when it next composes the page, and a software
    // renderer starts drawing them that much later in the frame.
    if (layer.ready)
        emscripten_glFlush();
}

extern "C" {

void glEnable(GLenum capability)
{
    // Quads gathered so far are settled before a switch changes, so they draw under the state they
    // were gathered with. A capability that neither side knows is dropped without an error.
    settleStackedQuads();
    if (bool* flag = layerSwitch(capability))
        *flag = true;
    if (webglKnows(capability))
        emscripten_glEnable(capability);
}

void glDisable(GLenum capability)
{
    settleStackedQuads();
    if (bool* flag = layerSwitch(capability))
        *flag = false;
    if (webglKnows(capability))
        emscripten_glDisable(capability);
}

void glMatrixMode(GLenum mode)
{
    // Any other mode is ignored and the current mode stays.
    if (mode == GL_MODELVIEW || mode == GL_PROJECTION || mode == GL_TEXTURE)
        layer.matrixMode = mode;
}

void glLoadIdentity()
{
    // Writes the top of the current stack directly, without going through applyMatrix.
    std::memcpy(currentMatrix(), identity, sizeof identity);
}

void glLoadMatrixf(const GLfloat* m)
{
    // m must hold 16 floats in column-major order.
    std::memcpy(currentMatrix(), m, 16 * sizeof(float));
}

void glMultMatrixf(const GLfloat* m)
{
    applyMatrix(m);
}

void glMultMatrixd(const GLdouble* m)
{
    float f[16];
    for (int i = 0; i < 16; ++i)
        f[i] = float(m[i]);
    applyMatrix(f);
}

void glPushMatrix()
{
    MatrixStack& stack = currentStack();
    // A push onto a full stack is dropped. With a depth of N, top stops at N-1, and a later pop
    // then goes below the level the caller expects.
    if (stack.top + 1 >= matrixStackDepth)
        return;
    std::memcpy(stack.matrices[stack.top + 1], stack.matrices[stack.top], sizeof(float) * 16);
    ++stack.top;
}

void glPopMatrix()
{
    MatrixStack& stack = currentStack();
    // A pop at the bottom is ignored, leaving slot 0 in place.
    if (stack.top > 0)
        --stack.top;
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    // In column-major order the offset fills elements 12 to 14, the fourth column.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    applyMatrix(m);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    glTranslatef(float(x), float(y), float(z));
}

void glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    const float m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    applyMatrix(m);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    const double radians = double(angle) * M_PI / 180.0;
    const float s = float(std::sin(radians));
    const float c = float(std::cos(radians));
    // Turns about one axis keep their exact ones and zeros.
    const int axis = (x != 0.0f) + (y != 0.0f) + (z != 0.0f);
    if (axis == 1) {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // (a, b) are the two coordinates that turn, in the order that keeps
        // the turn right-handed about the axis.
        const int a = x != 0.0f ? 1 : y != 0.0f ? 2 : 0;
        const int b = x != 0.0f ? 2 : y != 0.0f ? 0 : 1;
        // Only the axis's sign matters, not its length. For (0, 0, 5), a = 0 and b = 1, so m[0] =
        // m[5] = c, m[1] = s and m[4] = -s, the usual turn about z. For (0, 0, -1) the sine terms
        // swap sign.
        const float sign = (x + y + z) < 0.0f ? -1.0f : 1.0f;
        m[a * 4 + a] = c;
        m[b * 4 + b] = c;
        m[a * 4 + b] = sign * s;
        m[b * 4 + a] = -sign * s;
        applyMatrix(m);
        return;
    }
    // The general case, including an all-zero axis, which gives a length of 0 and is ignored.
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return;
    x /= length, y /= length, z /= length;
    const float k = 1.0f - c;
    // The axis-angle rotation written column by column, with k = 1 - cos. With the axis (0,0,1) it
    // reduces to the single-axis matrix above.
    const float m[16] = {x * x * k + c,     y * x * k + z * s, z * x * k - y * s, 0,
                         x * y * k - z * s, y * y * k + c,     z * y * k + x * s, 0,
                         x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
                         0,                 0,                 0,                 1};
    applyMatrix(m);
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    // While compiling, the colour goes to the list's own copy and is flagged as set there, leaving
    // the immediate colour as it was.
    float* target = layer.compilingList != 0 ? layer.listColor : layer.color;
    target[0] = red, target[1] = green, target[2] = blue, target[3] = alpha;
    if (layer.compilingList != 0)
        layer.listSets.color = true;
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    // The three-component form always sets alpha to 1.
    glColor4f(red, green, blue, 1.0f);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    float* target = layer.compilingList != 0 ? layer.listNormal : layer.normal;
    target[0] = x, target[1] = y, target[2] = z;
    if (layer.compilingList != 0)
        layer.listSets.normal = true;
}

void glNormal3fv(const GLfloat* v)
{
    glNormal3f(v[0], v[1], v[2]);
}

void glColor4fv(const GLfloat* v)
{
    glColor4f(v[0], v[1], v[2], v[3]);
}

void glTexCoord4fv(const GLfloat* v)
{
    // A 2-D texture is looked up at (s / q, t / q).
    const float q = v[3] != 0.0f ? v[3] : 1.0f;
    glTexCoord2f(q == 1.0f ? v[0] : v[0] / q, q == 1.0f ? v[1] : v[1] / q);
}

void glTexCoord2f(GLfloat s, GLfloat t)
{
    float* target = layer.compilingList != 0 ? layer.listTexCoord : layer.texCoord;
    target[0] = s, target[1] = t;
    if (layer.compilingList != 0)
        layer.listSets.texCoord = true;
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    addVertex(x, y, z);
}

void glVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    addVertex(float(x), float(y), float(z));
}

void glVertex3dv(const GLdouble* v)
{
    addVertex(float(v[0]), float(v[1]), float(v[2]));
}

void glVertex2f(GLfloat x, GLfloat y)
{
    // Two-component vertices lie at z = 0.
    addVertex(x, y, 0.0f);
}

void glFogf(GLenum name, GLfloat value)
{
    // Fog changes settle pending quads first, as the switches do. A mode arrives as a float, even
    // from glFogi, and GL's fog mode values convert back exactly. Unknown names are ignored.
    settleStackedQuads();
    switch (name) {
    case GL_FOG_DENSITY: layer.fogDensity = value; break;
    case GL_FOG_START: layer.fogStart = value; break;
    case GL_FOG_END: layer.fogEnd = value; break;
    case GL_FOG_MODE: layer.fogMode = GLenum(value); break;
    default: break;
    }
}

void glFogi(GLenum name, GLint value)
{
    glFogf(name, float(value));
}

void glFogfv(GLenum name, const GLfloat* values)
{
    settleStackedQuads();
    // The colour takes four floats; any other name uses only values[0].
    if (name == GL_FOG_COLOR)
        std::memcpy(layer.fogColor, values, sizeof layer.fogColor);
    else
        glFogf(name, values[0]);
}

void glPolygonMode(GLenum face, GLenum mode)
{
    settleStackedQuads();
    // An unknown mode is ignored. An unknown face changes neither side.
    if (mode != GL_FILL && mode != GL_LINE && mode != GL_POINT)
        return;
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
        layer.polygonModeFront = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK)
        layer.polygonModeBack = mode;
}

void glListBase(GLuint base)
{
    layer.listBase = base;
}

void glPushAttrib(GLbitfield mask)
{
    // Only the list base is kept: nothing else is pushed by the demo.
    if (layer.attribTop < attribStackDepth)
        layer.attribListBase[layer.attribTop] = layer.listBase;
    ++layer.attribTop;
}

void glPopAttrib()
{
    // A pop with nothing pushed is ignored.
    if (layer.attribTop == 0)
        return;
    --layer.attribTop;
    if (layer.attribTop < attribStackDepth)
        layer.listBase = layer.attribListBase[layer.attribTop];
}

// Shade model and hints are accepted and dropped.
void glShadeModel(GLenum) {}
void glHint(GLenum, GLenum) {}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    // The clamped copy is what glGetFloatv returns, while WebGL receives the values as given.
    const float color[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        layer.clearColor[i] = clampUnit(color[i]);
    emscripten_glClearColor(red, green, blue, alpha);
}

void glClearDepth(GLclampd depth)
{
    // Same split as glClearColor: a clamped copy for queries, the raw value for WebGL.
    layer.clearDepth = clampUnit(float(depth));
    emscripten_glClearDepthf(float(depth));
}

void glClear(GLbitfield mask)
{
    settleStackedQuads();
    // A depth clear forgets the occluders, even while not rasterising. Only the colour, depth and
    // stencil bits reach WebGL, and only while rasterising.
    if (mask & GL_DEPTH_BUFFER_BIT)
        forgetOccluders();
    if (layer.rasterising)
        emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void glDepthFunc(GLenum function)
{
    settleStackedQuads();
    layer.depthFunc = function;
    emscripten_glDepthFunc(function);
}

void glDepthMask(GLboolean flag)
{
    settleStackedQuads();
    // GL_FALSE turns writes off; any other value turns them on.
    layer.depthWrites = flag != GL_FALSE;
    emscripten_glDepthMask(flag);
}

void glBlendFunc(GLenum source, GLenum destination)
{
    settleStackedQuads();
    layer.blendSource = source;
    layer.blendDestination = destination;
    emscripten_glBlendFunc(source, destination);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    settleStackedQuads();
    layer.viewportX = x;
    layer.viewportY = y;
    layer.viewportWidth = width;
    layer.viewportHeight = height;
    emscripten_glViewport(x, y, width, height);
}

void glFinish()
{
    settleStackedQuads();
    emscripten_glFinish();
}

void glFlush()
{
    settleStackedQuads();
    emscripten_glFlush();
}

void glGetFloatv(GLenum name, GLfloat* values)
{
    // Answers come from the layer's own copies rather than from WebGL, except the line width.
    // Unknown names leave values untouched.
    switch (name) {
    case GL_CURRENT_COLOR:
        std::memcpy(values, layer.color, sizeof layer.color);
        return;
    case GL_CURRENT_NORMAL:
        std::memcpy(values, layer.normal, sizeof layer.normal);
        return;
    case GL_CURRENT_TEXTURE_COORDS:
        // Texture coordinates are kept in two components, so r is reported as 0 and q as 1.
        values[0] = layer.texCoord[0], values[1] = layer.texCoord[1], values[2] = 0.0f, values[3] = 1.0f;
        return;
    case GL_MODELVIEW_MATRIX:
        std::memcpy(values, layer.modelview.matrices[layer.modelview.top], 16 * sizeof(float));
        return;
    case GL_PROJECTION_MATRIX:
        std::memcpy(values, layer.projection.matrices[layer.projection.top], 16 * sizeof(float));
        return;
    case GL_LIGHTING:
    case GL_LIGHT0:
    case GL_COLOR_MATERIAL:
    case GL_TEXTURE_2D:
    case GL_FOG:
    case GL_NORMALIZE:
    case GL_BLEND:
    case GL_DEPTH_TEST:
        // Frames passed through leave no pixels to read back: while they run
        // the switches go unanswered, so that a caller that would read the
        // frame it draws (text kept as a picture) draws as if it could not.
        if (layer.rasterising)
            values[0] = *layerSwitch(name) ? 1.0f : 0.0f;
        return;
    case GL_COLOR_CLEAR_VALUE:
        std::memcpy(values, layer.clearColor, sizeof layer.clearColor);
        return;
    case GL_DEPTH_CLEAR_VALUE:
        values[0] = layer.clearDepth;
        return;
    case GL_VIEWPORT:
        values[0] = float(layer.viewportX), values[1] = float(layer.viewportY);
        values[2] = float(layer.viewportWidth), values[3] = float(layer.viewportHeight);
        return;
    case GL_LINE_WIDTH:
        // The line width is the only value asked of WebGL.
        emscripten_glGetFloatv(name, values);
        return;
    default:
        return;
    }
}

GLenum glGetError()
{
    // Errors come only from WebGL; calls the layer ignores record none.
    return emscripten_glGetError();
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
    // Pending quads are drawn first so they appear in the pixels read.
    settleStackedQuads();
    emscripten_glReadPixels(x, y, width, height, format, type, pixels);
}

}  // extern "C"
