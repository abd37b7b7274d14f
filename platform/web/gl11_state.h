// Inner state of the GL 1.1 layer, shared by its parts (state and matrices,
// primitives and lists, drawing, textures, GLU).
#pragma once

#include "platform/gl.h"
#include "platform/web/gl11_occlusion.h"

#include <cstdint>
#include <string>
#include <vector>

using Matrix4 = float[16];  // column-major, as GL keeps it

// One vertex as the shader takes it.
struct LayerVertex {
    float position[3];
    float color[4];
    float normal[3];
    float texCoord[2];
};

// Vertices and their indices, both as filled triangles and as the polygons'
// edges, so that a list can be drawn in either polygon mode.
struct LayerGeometry {
    std::vector<LayerVertex> vertices;
    std::vector<uint16_t> triangles;
    std::vector<uint16_t> lines;
};

// Which vertex attributes a batch carries itself; the others take the value
// that is current when it is drawn (a glyph list has no colour of its own).
struct OwnAttributes {
    bool color;
    bool normal;
    bool texCoord;
};

// A primitive of the list step being gathered: its vertices and the
// triangle indices it gave.
struct ListPrimitive {
    GLenum mode;
    uint32_t vertexFirst, vertexCount;
    int32_t triangleFirst, triangleCount;
};

// A step of a display list: a matrix multiplication or a batch of primitives.
struct ListStep {
    bool isMatrix;
    float matrix[16];
    int32_t triangleFirst, triangleCount;
    int32_t lineFirst, lineCount;
    // The same surface in fewer triangles (0 when none are saved): drawn
    // when the order of the triangles cannot show.
    int32_t foldedFirst, foldedCount;
    // The lines with each edge once: those that come once, and those that
    // come twice (no twice means the lines were not paired).
    int32_t onceFirst, onceCount, twiceFirst, twiceCount;
    OwnAttributes own;
    float boxMin[3], boxMax[3];  // bounds of the step's vertices, for skipping unseen ones
    // A round tube along +z from 0 to tubeHeight whose outer faces are the
    // front ones (tubeRadius 0 for any other step), and the radius within
    // which every line across it meets its faces.
    float tubeRadius, tubeHeight, tubeInnerRadius;
};

// What the layer knows of a texture name.
struct TextureRecord {
    bool hasImage;
    int32_t width, height;  // of level 0
    GLenum minFilter, magFilter;
    GLenum appliedMinFilter;  // the one WebGL has now
    GLenum wrapS, wrapT;
    // Level 0 as uploaded (tight rows of RGB or RGBA), for looking up a texel.
    std::vector<uint8_t> pixels;
    int components;
};

struct DisplayList {
    std::vector<ListStep> steps;
    // As recorded, for drawing on the CPU: the geometry, and the paired
    // lines (indices into the geometry; see the steps).
    LayerGeometry geometry;
    std::vector<uint16_t> paired;
    uint32_t vertexBuffer;
    uint32_t indexBuffer;
    int32_t lineIndexOffset;    // where the line indices start in the index buffer
    int32_t foldedIndexOffset;  // where the folded triangles' indices start
    int32_t pairedIndexOffset;  // where the paired lines' indices start
    // What the list leaves current after it has run.
    OwnAttributes setsAtEnd;
    float endColor[4], endNormal[3], endTexCoord[2];
};

constexpr int matrixStackDepth = 32;
constexpr int attribStackDepth = 16;

struct MatrixStack {
    float matrices[matrixStackDepth][16];
    int top;
};

struct LayerState {
    bool ready;
    bool rasterising;
    // Streaming buffers of immediate mode.
    uint32_t streamVertexBuffer, streamIndexBuffer;
    uint32_t boundArrayBuffer, boundIndexBuffer;
    // Matrices.
    GLenum matrixMode;
    MatrixStack modelview, projection, texture;
    // Current vertex attributes.
    float color[4], normal[3], texCoord[2];
    // Switches the shader carries out.
    bool lighting, light0, colorMaterial, texturing, fog, normalize;
    // Switches that WebGL carries out, kept to know when drawing order shows.
    bool blending, depthTest, depthWrites, cullingFaces, scissoring;
    GLenum depthFunc;
    GLenum fogMode;
    float fogColor[4], fogDensity, fogStart, fogEnd;
    GLenum polygonModeFront, polygonModeBack;
    GLint unpackAlignment;
    uint32_t boundTexture;
    std::vector<TextureRecord> textures;  // by texture name
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    // Kept so that queries of them need no round trip to WebGL, which waits
    // for every command before it to be carried out.
    float clearColor[4];
    float clearDepth;
    // Display lists by name; name 0 is never given.
    std::vector<DisplayList> lists;
    uint32_t listBase;
    uint32_t attribListBase[attribStackDepth];
    int attribTop;
    // Primitive being specified (glBegin to glEnd), and the list being
    // compiled (0 when none).
    bool inPrimitive;
    GLenum primitiveMode;
    size_t primitiveStart;
    LayerGeometry immediate;
    uint32_t compilingList;
    LayerGeometry listGeometry;
    std::vector<ListPrimitive> stepPrimitives;
    std::vector<uint16_t> listFolded;  // folded triangles of the list so far
    std::vector<uint16_t> listPaired;  // paired lines of the list so far
    GLenum blendSource, blendDestination;
    bool blendingTwice;  // the program blends a fragment as if drawn twice
    bool fogPerVertex;   // the program works out the fog factor at the vertices
    bool constantTexel;  // the program takes texel in place of sampling the texture
    float texel[4];
    OwnAttributes listSets;  // attributes the list being compiled has set so far
    OwnAttributes stepOwn;   // attributes of the list step being gathered
    float listColor[4], listNormal[3], listTexCoord[2];
    int32_t stepTriangleStart, stepLineStart;
    size_t stepVertexStart;
    // Upright tubes drawn since the depth buffer was last cleared, and the
    // view they were drawn in (see gl11_occlusion.h); the window rectangles
    // that the next draw is limited to (none: the whole window).
    std::vector<TubeOccluder> occluders;
    OcclusionView occluderView;
    std::vector<WindowRect> drawRects;
};

extern LayerState layer;

// GL's initial state, with no lists and no textures.
void resetGl11State();

// The matrix that the matrix mode selects.
float* currentMatrix();
// Multiplies the current matrix by m (on the right), or records it in the
// list being compiled.
void applyMatrix(const float* m);
// result = a x b, column-major.
void multiplyMatrices(const float* a, const float* b, float* result);

// The cofactors of a column-major 4 x 4 matrix's upper 3 x 3 (row, column:
// cofactor[3 * r + c]) and its determinant. The transposed cofactors over the
// determinant are the inverse.
struct Cofactors3 {
    float cofactor[9];
    float determinant;
};
Cofactors3 upperCofactors(const float* m);

// Starts and ends a primitive of the immediate batch (or of the list being
// compiled); flushImmediate draws the batch. GLU's quadrics put many
// primitives into one batch.
void beginPrimitive(GLenum mode);
void endPrimitive();
void flushImmediate();
void addVertex(float x, float y, float z);

// Closes the list step that holds the primitives since the last step.
void closeListStep();

// The triangles of a list step's primitives, with runs of quad strips that
// continue one another folded into single strips wherever the surface, its
// attributes and so its picture stay the same (a cylinder's stacks become
// one). Appends them to out; false when nothing folds.
bool foldQuadStrips(const LayerGeometry& g, const std::vector<ListPrimitive>& primitives,
                    std::vector<uint16_t>* out);

// Splits lines first..first+count-1 (indices into g.lines) into the edges
// that come once and those that come twice, each in the order they first
// come. False when no edge comes twice or one comes more often.
bool pairLines(const LayerGeometry& g, int32_t first, int32_t count, std::vector<uint16_t>* once,
               std::vector<uint16_t>* twice);

// What drawing an edge a second time does in the current state.
enum class EdgeRepeat {
    same,        // nothing more: one copy will do
    blendTwice,  // blends once more, with factors that one pass can apply twice
    drawTwice,   // something one copy cannot do
};
EdgeRepeat edgeRepeat();

// Whether the inner faces of a list step that is a round tube cannot show
// from where the eye is now, in the current state: they can then be culled.
bool tubeInsideHidden(const ListStep& step);

// Drawing behind the upright tubes already drawn (gl11_occlusion.h): the
// tube of a list step in eye coordinates, when it stands upright in a view
// the rules know and the depth test keeps the nearest fragment; limiting the
// next draw to where a tube or the immediate batch's triangles (when they
// lie level with the eye) may show, false when nothing of it can; taking a
// drawn tube as an occluder; forgetting them all, and forgetting them when
// a draw may raise the depth buffer's values.
bool occludingTubeOf(const ListStep& step, UprightTube* tube);
bool limitTubeDraw(const UprightTube& tube);
void limitPlaneDraw(const LayerGeometry& g, const std::vector<uint16_t>& triangles);
void noteTubeDrawn(const UprightTube& tube);
void forgetOccluders();
void forgetOccludersIfDepthMayRise();

// Whether the order of the triangles within a draw cannot change the
// picture: no blending, and a depth test that keeps the nearest fragment.
bool drawingOrderFree();

// Programs and buffers of the layer's parts: a program linked with the given
// attributes bound to slots 0, 1, ...; using another program than the
// fixed-function one; binding buffers through the layer's record of them.
GLuint linkLayerProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        const char* const* attributes, int attributeCount);
void useLayerProgram(GLuint program);

// A program that puts a picture's texels back on the pixels they belong to:
// drawn over a quad in normalised device coordinates (attribute "position"),
// each pixel samples the texture at (pixel - placement.xy) * placement.zw.
struct PlacedPictureProgram {
    GLuint program;  // 0 when it would not link
    GLint picture, placement;
};
PlacedPictureProgram linkPlacedPictureProgram();
void bindArrayBuffer(GLuint buffer);
void bindIndexBuffer(GLuint buffer);

// Takes the immediate batch into the stack of additive layers waiting to be
// drawn in one pass, when it is such a layer; false when it must be drawn
// now. settleStackedQuads draws what waits: anything that draws otherwise or
// changes the state that the waiting layers were taken under calls it first.
bool stackImmediateQuad(const LayerGeometry& g, bool magnified);
void settleStackedQuads();
void forgetStackedQuads();

// Forgets the lists that GLU's quadrics were compiled into (the context and
// its lists have gone).
void forgetShapeLists();

// The record of a texture name, made on first use.
TextureRecord& textureRecord(uint32_t name);

// Whether every fragment of the given triangles (vertices of the immediate
// batch, under the current matrices and viewport) magnifies the bound
// texture, with room to spare: GL then samples with the magnification filter
// whatever the minification filter, so mipmaps can be left out.
bool magnifiesTexture(const LayerGeometry& g, const std::vector<uint16_t>& triangles);

// Splits one textured parallelogram (two triangles a b c, a c d of the
// immediate batch) into a grid of cells, in grid, whose triangles are those
// that magnify the bound texture and the rest; false when it is not such a
// quad or no cell magnifies.
bool splitMagnifiedCells(const LayerGeometry& g, const std::vector<uint16_t>& triangles, LayerGeometry* grid,
                         std::vector<uint16_t>* magnified, std::vector<uint16_t>* rest);

// Splits the triangles of the immediate batch into those whose vertices all
// have one and the same texture coordinate (the first such one), and the
// rest, when both can be drawn in either order and the texture can be
// looked up there: every fragment of the first then magnifies (its texture
// coordinate does not change from pixel to pixel) and takes the one texel
// value that GL's magnification filter gives, returned in texel.
bool splitConstantTexel(const LayerGeometry& g, const std::vector<uint16_t>& triangles, std::vector<uint16_t>* constant,
                        std::vector<uint16_t>* rest, float* texel);

// Draws index ranges of a vertex buffer with the current state; magnified
// tells that every fragment magnifies the texture.
void drawBatch(uint32_t vertexBuffer, uint32_t indexBuffer, bool asLines, int32_t first, int32_t count,
               OwnAttributes own, bool magnified = false);

// Whether the fog factor, worked out at the vertices and interpolated,
// stays within a level of the one worked out per fragment for every
// triangle within the given box (in the current modelview's coordinates).
bool fogLinearOverBox(const float* boxMin, const float* boxMax);

// Whether edges, not filled triangles, are drawn in the current polygon mode.
bool drawingLines();

// Whether draws go to the CPU region (see gl11_layer.h) rather than WebGL;
// the two below draw there: the immediate batch's triangles or lines, and a
// list step's.
bool cpuRegionOpen();
void forgetCpuRegion();  // the context and its objects have gone
// Where WebGL draws in software, makes the region's program and buffers now,
// so that the first frame to take the region does not wait for them.
void prepareCpuRegion();
void drawImmediateOnCpu(const LayerGeometry& g, const std::vector<uint16_t>& indices, bool lines);
void drawListStepOnCpu(const DisplayList& list, const ListStep& step, bool lines);
