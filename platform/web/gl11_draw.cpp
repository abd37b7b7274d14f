// GL 1.1 primitives over WebGL: immediate mode batches, display lists baked
// into buffers once, and the one shader that does GL 1.1's fixed-function
// work (one directional light with colour material, texture modulation, fog).
#include "platform/web/gl11_layer.h"
#include "platform/web/gl11_state.h"
#include "platform/web/webgl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Emulates GL 1.1 drawing on WebGL. Vertices arrive between glBegin and glEnd, and endPrimitive
// turns each primitive into 16-bit triangle and line indices. Outside a list, glEnd draws them at
// once through the stream buffers (flushImmediate, drawImmediate, drawBatch). Inside glNewList and
// glEndList they are gathered instead into steps, each with its own bounding box; the list's
// buffers are filled once, and runList replays the steps against the matrix and polygon mode
// current when the list is called. Every draw goes through drawBatch, which calls sendUniforms to
// pick one of 128 shader variants from the global layer state and build it if needed.
// startGl11Layer must run first: until it sets layer.ready, drawBatch draws nothing.
enum AttributeSlot : GLuint { slotPosition = 0, slotColor = 1, slotNormal = 2, slotTexCoord = 3 };

// Largest vertex count of one batch: indices are 16 bits wide.
constexpr size_t maxBatchVertices = 65535;

// The fixed-function work, one program per combination of lighting,
// texturing and fog mode (a software rasteriser runs branch-free shaders
// much faster than ones that test switches per pixel). The fog factor of a
// distance, shared by both stages: the vertices work it out where it is
// linear enough over the surface.
const char* const fogFactorSource = R"(
#ifdef FOG
uniform vec3 fogParameters; // density, start, end
float fogFactor(float distance) {
#if defined(FOG_LINEAR)
    float f = (fogParameters.z - distance) / (fogParameters.z - fogParameters.y);
#elif defined(FOG_EXP)
    float f = exp(-fogParameters.x * distance);
#else
    float d = fogParameters.x * distance;
    float f = exp(-d * d);
#endif
    return clamp(f, 0.0, 1.0);
}
#endif
)";

// buildProgram prefixes this source with the variant's defines and fogFactorSource, so fogFactor
// is declared before main. Worked lighting: with colour material off, light 0 on and an eye-space
// normal of (0,0,1), lit = 0.2 * 0.2 + 1 * 1 * 0.8 = 0.84 per channel. Under FOG_PER_VERTEX the
// fogDistance varying carries the fog factor rather than the distance.
const char* const vertexShaderSource = R"(
attribute vec3 position;
attribute vec4 color;
attribute vec3 normal;
attribute vec2 texCoord;
uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 normalMatrix;
uniform float light0;         // 1 when light 0 is on
uniform float colorMaterial;  // 1 when the colour is the ambient and diffuse material
uniform float normalizeNormals;
varying vec4 frontColor;
#ifdef TEXTURING
varying vec2 texturePoint;
#endif
#ifdef FOG
varying float fogDistance;
#endif
void main() {
    vec4 eye = modelview * vec4(position, 1.0);
    gl_Position = projection * eye;
#ifdef TEXTURING
    texturePoint = texCoord;
#endif
#ifdef FOG
    fogDistance = abs(eye.z);
#endif
#ifdef FOG_PER_VERTEX
    fogDistance = fogFactor(fogDistance);
#endif
#ifdef LIGHTING
    // GL's defaults: scene ambient 0.2, light 0 white, shining along -z in
    // eye space, no specular material; the colour is the material.
    vec4 ambient = colorMaterial > 0.5 ? color : vec4(0.2, 0.2, 0.2, 1.0);
    vec4 diffuse = colorMaterial > 0.5 ? color : vec4(0.8, 0.8, 0.8, 1.0);
    vec3 n = normalMatrix * normal;
    if (normalizeNormals > 0.5)
        n = normalize(n);
    vec3 lit = 0.2 * ambient.rgb + light0 * max(n.z, 0.0) * diffuse.rgb;
    frontColor = vec4(clamp(lit, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
#else
    frontColor = color;
#endif
}
)";

// Steps run in GL's order: vertex colour, texture modulation (or one constant texel), fog, then
// the optional two-pass blend fold. Worked BLEND_TWICE with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) and
// alpha 0.5: s = 0.5, d = 0.5, so the output is (0.75 c, 0.25). Under (ONE, SRC_ALPHA) that gives
// 0.75 c + 0.25 D, the same as blending c over D twice.
const char* const fragmentShaderSource = R"(
uniform sampler2D picture;
uniform vec4 texel;
uniform vec4 fogColor;
uniform vec4 blendFactors;  // source and destination factor, each as a + b * alpha
varying vec4 frontColor;
#ifdef TEXTURING
varying vec2 texturePoint;
#endif
#ifdef FOG
varying float fogDistance;  // or, worked out at the vertices, the fog factor
#endif
void main() {
    vec4 c = frontColor;
#ifdef TEXTURING
    c *= texture2D(picture, texturePoint);
#endif
#ifdef CONSTANT_TEXEL
    c *= texel;
#endif
#if defined(FOG_PER_VERTEX)
    c.rgb = mix(fogColor.rgb, c.rgb, fogDistance);
#elif defined(FOG)
    c.rgb = mix(fogColor.rgb, c.rgb, fogFactor(fogDistance));
#endif
#ifdef BLEND_TWICE
    // Blending with source factor s and destination factor d twice gives
    // c s (1 + d) + destination d^2: drawn with (ONE, SRC_ALPHA), this is
    // the fragment that does it in one pass (a source term clamped at 1
    // leaves the clamped result at 1 either way).
    c = clamp(c, 0.0, 1.0);
    float s = blendFactors.x + blendFactors.y * c.a;
    float d = blendFactors.z + blendFactors.w * c.a;
    gl_FragColor = vec4(c.rgb * s * (1.0 + d), d * d);
#else
    gl_FragColor = c;
#endif
}
)";

// Uniform locations of one built variant, looked up by name. A uniform that the variant's defines
// leave out comes back as -1, and GL's uniform setters ignore that location.
struct Uniforms {
    GLint modelview, projection, normalMatrix, light0, colorMaterial, normalizeNormals;
    GLint picture, fogColor, fogParameters, blendFactors, texel;
};

// Programs by variant: bit 0 lighting, bit 1 texturing, bits 2-3 the fog
// mode (0 off, 1 linear, 2 exp, 3 exp2), bit 4 blending twice, bit 5 one
// texel for every fragment, bit 6 fog worked out at the vertices.
constexpr int programVariants = 128;
// Bit masks of a variant index. Fog is a two-bit field, not a flag. For example, lighting with
// texturing and exp2 fog is 1 | 2 | 12 = 15.
constexpr int variantLighting = 1, variantTexturing = 2, fogModeShift = 2, variantFogMode = 3 << fogModeShift,
              variantBlendTwice = 16, variantConstantTexel = 32, variantFogPerVertex = 64;
// Exp2 is fog code 3, so its value equals the whole fog mask.
constexpr int variantFogExp2 = 3 << fogModeShift;
struct ShaderProgram {
    GLuint program;
    Uniforms uniforms;
};
// Indexed by variant number. A zero program means the variant has not been built yet, or building
// it failed.
ShaderProgram programs[programVariants];
// The variant whose program is bound, or -1 when it is unknown or a program outside the variants
// is bound. sendUniforms rebinds whenever this differs.
int currentVariant = -1;

// The variants the demo draws with: the opening's lit, textured picture; the
// hall's fogged pillars (fog by fragment and by vertex) and its one-texel
// floor; the title's blended text and object, and its text picture.
constexpr int demoVariants[] = {
    variantLighting | variantTexturing,
    variantLighting | variantTexturing | variantFogExp2,
    variantLighting | variantTexturing | variantFogExp2 | variantFogPerVertex,
    variantLighting | variantFogExp2 | variantConstantTexel,
    variantBlendTwice,
    variantTexturing,
};

// Returns 0 on failure after printing at most 1023 characters of the info log. Callers treat 0 as
// "no shader".
GLuint compileShader(GLenum type, const char* source)
{
    const GLuint shader = emscripten_glCreateShader(type);
    emscripten_glShaderSource(shader, 1, &source, nullptr);
    emscripten_glCompileShader(shader);
    GLint compiled = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[1024] = "";
        emscripten_glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL layer: shader does not compile: %s\n", log);
        return 0;
    }
    return shader;
}

}  // namespace

// Attribute i is bound to location i before the link, because GL applies bindings only at link
// time. The caller's name order therefore fixes the slots. Returns 0 when either shader fails to
// compile or the link fails.
GLuint linkLayerProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        const char* const* attributes, int attributeCount)
{
    const GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource.c_str());
    const GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource.c_str());
    if (vertexShader == 0 || fragmentShader == 0)
        return 0;
    const GLuint program = emscripten_glCreateProgram();
    emscripten_glAttachShader(program, vertexShader);
    emscripten_glAttachShader(program, fragmentShader);
    for (int i = 0; i < attributeCount; ++i)
        emscripten_glBindAttribLocation(program, GLuint(i), attributes[i]);
    emscripten_glLinkProgram(program);
    GLint linked = 0;
    emscripten_glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

// For callers that draw with a program of their own. Clearing currentVariant makes the next
// sendUniforms bind its variant again instead of trusting a stale match.
void useLayerProgram(GLuint program)
{
    emscripten_glUseProgram(program);
    currentVariant = -1;  // the next fixed-function draw picks its own again
}

// Builds a program that pastes a picture at a window position. Worked sample: with placement (100,
// 50, 1/256, 1/128), the pixel centre (228.5, 114.5) samples (128.5/256, 64.5/128). When the link
// fails, the result has program 0 and its locations keep their zero initial values.
PlacedPictureProgram linkPlacedPictureProgram()
{
    static const char* const vertexSource = R"(precision highp float;
attribute vec2 position;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
}
)";
    static const char* const fragmentSource = R"(precision highp float;
uniform sampler2D picture;
uniform vec4 placement;  // the picture's lower left pixel, and texture units per pixel
void main() {
    gl_FragColor = texture2D(picture, (gl_FragCoord.xy - placement.xy) * placement.zw);
}
)";
    static const char* const attributes[] = {"position"};
    PlacedPictureProgram p{};
    p.program = linkLayerProgram(vertexSource, fragmentSource, attributes, 1);
    if (p.program != 0) {
        p.picture = emscripten_glGetUniformLocation(p.program, "picture");
        p.placement = emscripten_glGetUniformLocation(p.program, "placement");
    }
    return p;
}

// The bound buffer is cached in layer to skip redundant binds. This holds only while every
// GL_ARRAY_BUFFER bind goes through here.
void bindArrayBuffer(GLuint buffer)
{
    if (layer.boundArrayBuffer != buffer) {
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, buffer);
        layer.boundArrayBuffer = buffer;
    }
}

// Same cache for the element buffer, in layer.boundIndexBuffer.
void bindIndexBuffer(GLuint buffer)
{
    if (layer.boundIndexBuffer != buffer) {
        emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        layer.boundIndexBuffer = buffer;
    }
}

namespace {

// Inverse transpose of the modelview's upper 3 x 3, column-major.
void normalMatrixOf(const float* m, float* out)
{
    // The transpose of the inverse is the cofactor matrix divided by the determinant. Example: a
    // uniform scale by 2 has determinant 8 and diagonal cofactors 4, giving 0.5 on the diagonal. A
    // singular matrix uses r = 1, so the raw cofactors pass through.
    const Cofactors3 c = upperCofactors(m);
    // inverse = adjugate / det; its transpose is the cofactor matrix / det.
    const float r = 1.0f / (c.determinant == 0.0f ? 1.0f : c.determinant);
    for (int k = 0; k < 9; ++k)
        out[k] = c.cofactor[k] * r;
}

// A blend factor that depends on the fragment alone, as a + b * alpha.
void blendFactorTerms(GLenum factor, float* terms)
{
    // GL_ONE gives (1, 0), GL_SRC_ALPHA gives (0, 1) and GL_ONE_MINUS_SRC_ALPHA gives (1, -1). Any
    // other factor, GL_ZERO included, gives (0, 0).
    terms[0] = factor == GL_ONE || factor == GL_ONE_MINUS_SRC_ALPHA ? 1.0f : 0.0f;
    terms[1] = factor == GL_SRC_ALPHA ? 1.0f : factor == GL_ONE_MINUS_SRC_ALPHA ? -1.0f : 0.0f;
}

// The codes match the fog field of a variant (0 off, 1 linear, 2 exp, 3 exp2). Any mode other than
// linear or exp2 is treated as exp.
int fogModeCode()
{
    if (!layer.fog)
        return 0;
    if (layer.fogMode == GL_LINEAR)
        return 1;
    if (layer.fogMode == GL_EXP2)
        return 3;
    return 2;
}

// Compiles and links the program of a variant.
bool buildProgram(int variant, ShaderProgram* out)
{
    // The define block is shared by both stages, so the vertex and fragment shaders agree on which
    // varyings and uniforms exist. The precision line comes first because WebGL fragment shaders
    // need a float precision.
    std::string defines = "precision highp float;\n";
    if (variant & variantLighting)
        defines += "#define LIGHTING\n";
    if (variant & variantTexturing)
        defines += "#define TEXTURING\n";
    static const char* const fogDefines[] = {"", "#define FOG\n#define FOG_LINEAR\n", "#define FOG\n#define FOG_EXP\n",
                                             "#define FOG\n#define FOG_EXP2\n"};
    // The fog field indexes the four-entry table. It is at most 3, since the mask holds two bits.
    defines += fogDefines[(variant & variantFogMode) >> fogModeShift];
    if (variant & variantBlendTwice)
        defines += "#define BLEND_TWICE\n";
    if (variant & variantConstantTexel)
        defines += "#define CONSTANT_TEXEL\n";
    if (variant & variantFogPerVertex)
        defines += "#define FOG_PER_VERTEX\n";
    // Appended after the defines so that its #ifdef FOG sees them, and before both main functions,
    // which call fogFactor.
    defines += fogFactorSource;
    const std::string vertexSource = defines + vertexShaderSource;
    const std::string fragmentSource = defines + fragmentShaderSource;
    static const char* const attributes[] = {"position", "color", "normal", "texCoord"};
    static_assert(slotPosition == 0 && slotColor == 1 && slotNormal == 2 && slotTexCoord == 3,
                  "attributes are bound in slot order");
    const GLuint program = linkLayerProgram(vertexSource, fragmentSource, attributes, 4);
    if (program == 0)
        return false;
    out->program = program;
    out->uniforms = Uniforms{
        emscripten_glGetUniformLocation(program, "modelview"),
        emscripten_glGetUniformLocation(program, "projection"),
        emscripten_glGetUniformLocation(program, "normalMatrix"),
        emscripten_glGetUniformLocation(program, "light0"),
        emscripten_glGetUniformLocation(program, "colorMaterial"),
        emscripten_glGetUniformLocation(program, "normalizeNormals"),
        emscripten_glGetUniformLocation(program, "picture"),
        emscripten_glGetUniformLocation(program, "fogColor"),
        emscripten_glGetUniformLocation(program, "fogParameters"),
        emscripten_glGetUniformLocation(program, "blendFactors"),
        emscripten_glGetUniformLocation(program, "texel"),
    };
    // glUniform1i acts on the bound program, so the program is bound before the sampler is fixed
    // to texture unit 0. currentVariant is then updated because this program is now the bound one.
    emscripten_glUseProgram(program);
    emscripten_glUniform1i(out->uniforms.picture, 0);
    currentVariant = variant;
    return true;
}

// Picks the program for the current state and gives it the state's values.
// False when it cannot be had.
bool sendUniforms()
{
    // An image-less texture switches texturing off, as in GL 1.1.
    const bool textured = layer.texturing && layer.boundTexture < layer.textures.size() &&
                          layer.textures[layer.boundTexture].hasImage && !layer.constantTexel;
    // The fog code is reused both as the variant field and to decide whether fog uniforms are
    // sent.
    const int fog = fogModeCode();
    // Example: lighting, a textured image, linear fog and per-vertex fog give 1 | 2 | (1 << 2) |
    // 64 = 71. The per-vertex bit is only set with fog on. A constant texel clears textured, so
    // bits 1 and 5 are never set together.
    const int variant = (layer.lighting ? variantLighting : 0) | (textured ? variantTexturing : 0) |
                        (fog << fogModeShift) | (layer.blendingTwice ? variantBlendTwice : 0) |
                        (layer.constantTexel ? variantConstantTexel : 0) |
                        (fog != 0 && layer.fogPerVertex ? variantFogPerVertex : 0);
    // A variant is built at its first use. A failed build leaves program 0, so a later draw tries
    // again, and this draw is dropped.
    ShaderProgram& p = programs[variant];
    if (p.program == 0 && !buildProgram(variant, &p))
        return false;
    if (currentVariant != variant) {
        emscripten_glUseProgram(p.program);
        currentVariant = variant;
    }
    const Uniforms& u = p.uniforms;
    // The top entry of each stack is the current matrix, sent on every draw.
    const float* modelview = layer.modelview.matrices[layer.modelview.top];
    emscripten_glUniformMatrix4fv(u.modelview, 1, GL_FALSE, modelview);
    emscripten_glUniformMatrix4fv(u.projection, 1, GL_FALSE, layer.projection.matrices[layer.projection.top]);
    // The lighting uniforms exist only in lit variants, so they are sent only then.
    if (layer.lighting) {
        float normalMatrix[9];
        normalMatrixOf(modelview, normalMatrix);
        // Column-major: the shader's normalMatrix * n is the inverse transpose times n.
        const float columns[9] = {normalMatrix[0], normalMatrix[3], normalMatrix[6], normalMatrix[1], normalMatrix[4],
                                  normalMatrix[7], normalMatrix[2], normalMatrix[5], normalMatrix[8]};
        // columns holds the transpose of normalMatrix, sent with transpose GL_FALSE.
        emscripten_glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, columns);
        emscripten_glUniform1f(u.light0, layer.light0 ? 1.0f : 0.0f);
        emscripten_glUniform1f(u.colorMaterial, layer.colorMaterial ? 1.0f : 0.0f);
        emscripten_glUniform1f(u.normalizeNormals, layer.normalize ? 1.0f : 0.0f);
    }
    // The factor terms come from the layer's blend function, while GL itself blends with (ONE,
    // SRC_ALPHA) during this pass.
    if (layer.blendingTwice) {
        float factors[4];
        blendFactorTerms(layer.blendSource, &factors[0]);
        blendFactorTerms(layer.blendDestination, &factors[2]);
        emscripten_glUniform4fv(u.blendFactors, 1, factors);
    }
    if (layer.constantTexel)
        emscripten_glUniform4fv(u.texel, 1, layer.texel);
    // Worked linear fog: start 10, end 50 and an eye distance of 30 give (50 - 30) / (50 - 10) =
    // 0.5.
    if (fog != 0) {
        emscripten_glUniform4fv(u.fogColor, 1, layer.fogColor);
        const float parameters[3] = {layer.fogDensity, layer.fogStart, layer.fogEnd};
        emscripten_glUniform3fv(u.fogParameters, 1, parameters);
    }
    return true;
}

// Appends the indices of the primitive that holds vertices first..end-1.
void indexPrimitive(LayerGeometry& g, GLenum mode, size_t first, size_t end, bool triangles, bool lines)
{
    // Emits one triangle as indices, as its three edges, or both, as the two flags ask.
    const auto tri = [&](size_t a, size_t b, size_t c) {
        if (triangles)
            g.triangles.insert(g.triangles.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
        if (lines)
            g.lines.insert(g.lines.end(), {uint16_t(a), uint16_t(b), uint16_t(b), uint16_t(c), uint16_t(c), uint16_t(a)});
    };
    // Vertices left over that do not complete a primitive add no indices.
    const size_t n = end - first;
    switch (mode) {
    case GL_TRIANGLES:
        for (size_t i = 0; i + 3 <= n; i += 3)
            tri(first + i, first + i + 1, first + i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        // Odd triangles swap their first two vertices to keep the strip's winding. Vertices 0 to 4
        // give (0,1,2), (2,1,3), (2,3,4).
        for (size_t i = 0; i + 3 <= n; ++i) {
            if (i % 2 == 0)
                tri(first + i, first + i + 1, first + i + 2);
            else
                tri(first + i + 1, first + i, first + i + 2);
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // Example with n = 4: the edges are 0-1, 1-2, 2-3 and 3-0. Clearing lines then keeps tri
        // from adding the fan's inner edges.
        if (mode == GL_POLYGON && lines && n >= 3) {
            // A polygon's outline is its boundary, not the fan's inner edges.
            for (size_t i = 0; i < n; ++i)
                g.lines.insert(g.lines.end(), {uint16_t(first + i), uint16_t(first + (i + 1) % n)});
            lines = false;
        }
        // A fan of 5 vertices gives (0,1,2), (0,2,3), (0,3,4). The first vertex is shared by every
        // triangle.
        for (size_t i = 1; i + 2 <= n; ++i)
            tri(first, first + i, first + i + 1);
        break;
    // Each quad is split along its v to v+2 diagonal.
    case GL_QUADS:
        for (size_t i = 0; i + 4 <= n; i += 4) {
            const size_t v = first + i;
            if (triangles)
                g.triangles.insert(g.triangles.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2), uint16_t(v),
                                                       uint16_t(v + 2), uint16_t(v + 3)});
            // Outlined from the last corner round, as a software GL does it
            // (the order shows where blended lines overlap).
            if (lines)
                g.lines.insert(g.lines.end(), {uint16_t(v + 3), uint16_t(v), uint16_t(v), uint16_t(v + 1),
                                               uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 3)});
        }
        break;
    case GL_QUAD_STRIP:
        // Quads overlap by two vertices, so the loop steps by 2. Six vertices make two quads,
        // starting at 0 and 2.
        for (size_t i = 0; i + 4 <= n; i += 2) {
            const size_t v = first + i;
            if (triangles)
                g.triangles.insert(g.triangles.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 1),
                                                       uint16_t(v + 3), uint16_t(v + 2)});
            // Each quad's own outline: inner edges are drawn once per quad,
            // from the quad's third corner round, as a software GL does it.
            if (lines)
                g.lines.insert(g.lines.end(), {uint16_t(v + 3), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v),
                                               uint16_t(v), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 3)});
        }
        break;
    case GL_LINES:
        // A line primitive keeps its segments whichever forms are asked for.
        if (lines || triangles)
            for (size_t i = 0; i + 2 <= n; i += 2)
                g.lines.insert(g.lines.end(), {uint16_t(first + i), uint16_t(first + i + 1)});
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (size_t i = 0; i + 1 < n; ++i)
            g.lines.insert(g.lines.end(), {uint16_t(first + i), uint16_t(first + i + 1)});
        // A loop of two vertices would repeat its only segment, so it is closed only from three
        // vertices up.
        if (mode == GL_LINE_LOOP && n > 2)
            g.lines.insert(g.lines.end(), {uint16_t(first + n - 1), uint16_t(first)});
        break;
    default:
        break;
    }
}

bool isLineMode(GLenum mode)
{
    return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

// Uploads a list's geometry once: vertices, then the triangle indices
// followed by the line indices.
void uploadList(DisplayList& list, const LayerGeometry& g, const std::vector<uint16_t>& folded,
                const std::vector<uint16_t>& paired)
{
    // The offsets count indices, not bytes, in the layout triangles, lines, folded, paired.
    // Example: 30 triangle and 12 line indices with 6 folded ones give offsets 30, 42 and 48. The
    // offsets are set even for an empty list.
    list.lineIndexOffset = int32_t(g.triangles.size());
    list.foldedIndexOffset = int32_t(g.triangles.size() + g.lines.size());
    list.pairedIndexOffset = list.foldedIndexOffset + int32_t(folded.size());
    if (g.vertices.empty())
        return;
    // One vertex buffer and one index buffer per list, filled once with static usage.
    GLuint buffers[2];
    emscripten_glGenBuffers(2, buffers);
    list.vertexBuffer = buffers[0];
    list.indexBuffer = buffers[1];
    bindArrayBuffer(list.vertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(LayerVertex)), g.vertices.data(),
                            GL_STATIC_DRAW);
    std::vector<uint16_t> indices(g.triangles);
    indices.insert(indices.end(), g.lines.begin(), g.lines.end());
    indices.insert(indices.end(), folded.begin(), folded.end());
    indices.insert(indices.end(), paired.begin(), paired.end());
    bindIndexBuffer(list.indexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                            GL_STATIC_DRAW);
}

// Whether a box, under the current projection and modelview, lies wholly
// outside one plane of the view volume: then nothing of it can be seen.
bool boxOutOfView(const float* boxMin, const float* boxMax)
{
    // clip combines the current projection and modelview, so each corner goes to clip space in one
    // product.
    float clip[16];
    multiplyMatrices(layer.projection.matrices[layer.projection.top], layer.modelview.matrices[layer.modelview.top],
                     clip);
    int outside[6] = {0, 0, 0, 0, 0, 0};
    // Bits 0, 1 and 2 of corner choose the maximum or minimum on x, y and z, covering all 8
    // corners.
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {corner & 1 ? boxMax[0] : boxMin[0], corner & 2 ? boxMax[1] : boxMin[1],
                            corner & 4 ? boxMax[2] : boxMin[2]};
        float c[4];
        for (int row = 0; row < 4; ++row)
            c[row] = clip[row] * p[0] + clip[4 + row] * p[1] + clip[8 + row] * p[2] + clip[12 + row];
        for (int axis = 0; axis < 3; ++axis) {
            // A point is inside when -w <= x, y, z <= w. Each counter tallies corners beyond one
            // of the six planes.
            outside[2 * axis] += c[axis] < -c[3];
            outside[2 * axis + 1] += c[axis] > c[3];
        }
    }
    // Only a box with all 8 corners beyond the same plane is rejected. A box outside the volume
    // across several planes is still drawn.
    for (int plane = 0; plane < 6; ++plane)
        if (outside[plane] == 8)
            return true;
    return false;
}

void runList(GLuint name)
{
    // Name 0 and names never generated are ignored.
    if (name == 0 || name >= layer.lists.size())
        return;
    const DisplayList& list = layer.lists[name];
    for (const ListStep& step : list.steps) {
        // Matrix steps apply even when drawing is skipped, so transforms after the list stay
        // right.
        if (step.isMatrix) {
            float* current = currentMatrix();
            multiplyMatrices(current, step.matrix, current);
        } else if (!layer.rasterising || boxOutOfView(step.boxMin, step.boxMax)) {
            continue;
        } else if (cpuRegionOpen()) {
            drawListStepOnCpu(list, step, drawingLines());
        } else if (drawingLines()) {
            // A step without twice-drawn edges always takes the plain line range.
            const EdgeRepeat repeat = step.twiceCount > 0 ? edgeRepeat() : EdgeRepeat::drawTwice;
            if (repeat == EdgeRepeat::drawTwice) {
                drawBatch(list.vertexBuffer, list.indexBuffer, true, list.lineIndexOffset + step.lineFirst,
                          step.lineCount, step.own);
                continue;
            }
            // Edges shared by two faces are drawn apart from the rest. With blendTwice the twice
            // set goes in a single pass through the BLEND_TWICE fragment, then the layer's blend
            // function is restored.
            drawBatch(list.vertexBuffer, list.indexBuffer, true, list.pairedIndexOffset + step.onceFirst,
                      step.onceCount, step.own);
            if (repeat == EdgeRepeat::blendTwice) {
                layer.blendingTwice = true;
                emscripten_glBlendFunc(GL_ONE, GL_SRC_ALPHA);
            }
            drawBatch(list.vertexBuffer, list.indexBuffer, true, list.pairedIndexOffset + step.twiceFirst,
                      step.twiceCount, step.own);
            if (repeat == EdgeRepeat::blendTwice) {
                layer.blendingTwice = false;
                emscripten_glBlendFunc(layer.blendSource, layer.blendDestination);
            }
        } else {
            // A tube behind those drawn before it is drawn only where it may show.
            UprightTube tube;
            // When limitTubeDraw rejects an occluding tube, the whole step is skipped.
            const bool occluding = occludingTubeOf(step, &tube);
            if (occluding && !limitTubeDraw(tube))
                continue;
            // Face culling is switched on for this step only, and only if the layer is not already
            // culling.
            const bool culling = !layer.cullingFaces && tubeInsideHidden(step);
            if (culling)
                emscripten_glEnable(GL_CULL_FACE);
            // Per-vertex fog holds for this step alone and is reset after its draw.
            layer.fogPerVertex = fogLinearOverBox(step.boxMin, step.boxMax);
            // The folded quad-strip indices are used only when the drawing order may change.
            if (step.foldedCount > 0 && drawingOrderFree())
                drawBatch(list.vertexBuffer, list.indexBuffer, false, list.foldedIndexOffset + step.foldedFirst,
                          step.foldedCount, step.own);
            else
                drawBatch(list.vertexBuffer, list.indexBuffer, false, step.triangleFirst, step.triangleCount,
                          step.own);
            if (culling)
                emscripten_glDisable(GL_CULL_FACE);
            layer.fogPerVertex = false;
            // Cleared so the scissor rectangles of this step do not limit later draws.
            layer.drawRects.clear();
            if (occluding)
                noteTubeDrawn(tube);
        }
    }
    // As in GL, the current colour, normal and texture coordinate are left as the list last set
    // them.
    if (list.setsAtEnd.color)
        std::memcpy(layer.color, list.endColor, sizeof layer.color);
    if (list.setsAtEnd.normal)
        std::memcpy(layer.normal, list.endNormal, sizeof layer.normal);
    if (list.setsAtEnd.texCoord)
        std::memcpy(layer.texCoord, list.endTexCoord, sizeof layer.texCoord);
}

}  // namespace

bool startGl11Layer()
{
    // All layer state is reset, including buffer caches and the texture and list tables.
    resetGl11State();
    // The context starts with a viewport over its whole drawing buffer.
    GLint viewport[4] = {0, 0, 0, 0};
    // The viewport is read back instead of assumed, so it matches the drawing buffer's real size.
    emscripten_glGetIntegerv(GL_VIEWPORT, viewport);
    layer.viewportX = viewport[0];
    layer.viewportY = viewport[1];
    layer.viewportWidth = viewport[2];
    layer.viewportHeight = viewport[3];
    // Old program names are dropped so each variant is built anew for this context.
    for (ShaderProgram& p : programs)
        p = ShaderProgram{0, {}};
    currentVariant = -1;
    // The plainest program first: a context that cannot compile it is no use.
    if (!buildProgram(0, &programs[0]))
        return false;
    // The programs the demo's scenes draw with are linked now, before the
    // first frame, rather than in the first frame of the scene that needs
    // them: a software WebGL takes 5 to 15 ms to link each.
    for (const int variant : demoVariants)
        if (programs[variant].program == 0)
            buildProgram(variant, &programs[variant]);
    // The two stream buffers are refilled by every immediate draw.
    GLuint buffers[2];
    emscripten_glGenBuffers(2, buffers);
    layer.streamVertexBuffer = buffers[0];
    layer.streamIndexBuffer = buffers[1];
    // Every batch supplies positions, so slot 0 stays enabled. The other slots are switched per
    // draw in drawBatch.
    emscripten_glEnableVertexAttribArray(slotPosition);
    // GL 1.1 draws lines one pixel wide.
    emscripten_glLineWidth(1.0f);
    // Set before prepareCpuRegion, which may rely on the layer being ready.
    layer.ready = true;
    prepareCpuRegion();
    return true;
}

void drawBatch(uint32_t vertexBuffer, uint32_t indexBuffer, bool asLines, int32_t first, int32_t count,
               OwnAttributes own, bool magnified)
{
    // An empty count, a missing buffer or a layer not yet started draws nothing.
    if (!layer.ready || !layer.rasterising || count <= 0 || vertexBuffer == 0)
        return;
    // Pending stacked quads are drawn first, so they keep their place in the drawing order.
    settleStackedQuads();
    forgetOccludersIfDepthMayRise();
    // The draw is dropped when no program for the state can be built.
    if (!sendUniforms())
        return;
    // This touches whichever texture is bound to GL_TEXTURE_2D. appliedMinFilter caches the filter
    // last set on it, so GL is called only when the filter changes.
    if (layer.texturing && !layer.constantTexel && layer.boundTexture < layer.textures.size()) {
        // A draw that only magnifies samples level 0 with the magnification
        // filter, as GL would, without the cost of choosing among mipmaps.
        // A draw that takes one texel samples nothing: switching the filter
        // for it, and back for the next draw, would cost WebGL's
        // implementation more than any draw saves.
        TextureRecord& texture = layer.textures[layer.boundTexture];
        // A magnifying draw uses the magnification filter as its minification filter, so only
        // level 0 is sampled.
        const GLenum filter = magnified ? texture.magFilter : texture.minFilter;
        if (texture.appliedMinFilter != filter) {
            emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
            texture.appliedMinFilter = filter;
        }
    }
    bindArrayBuffer(vertexBuffer);
    bindIndexBuffer(indexBuffer);
    const GLsizei stride = sizeof(LayerVertex);
    // Every vertex carries a position, so position always comes from the buffer.
    emscripten_glVertexAttribPointer(slotPosition, 3, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<void*>(offsetof(LayerVertex, position)));
    const struct {
        GLuint slot;
        bool own;
        GLint size;
        size_t offset;
        const float* current;
    } attributes[] = {
        {slotColor, own.color, 4, offsetof(LayerVertex, color), layer.color},
        {slotNormal, own.normal, 3, offsetof(LayerVertex, normal), layer.normal},
        {slotTexCoord, own.texCoord, 2, offsetof(LayerVertex, texCoord), layer.texCoord},
    };
    // An owned attribute is read per vertex from the interleaved buffer. Otherwise the array is
    // disabled and GL uses a constant value, the layer's current one.
    for (const auto& a : attributes) {
        if (a.own) {
            emscripten_glEnableVertexAttribArray(a.slot);
            emscripten_glVertexAttribPointer(a.slot, a.size, GL_FLOAT, GL_FALSE, stride,
                                             reinterpret_cast<void*>(a.offset));
        } else {
            // A batch without its own values takes the current one.
            emscripten_glDisableVertexAttribArray(a.slot);
            if (a.size == 4)
                emscripten_glVertexAttrib4fv(a.slot, a.current);
            else if (a.size == 3)
                emscripten_glVertexAttrib3fv(a.slot, a.current);
            else
                emscripten_glVertexAttrib2fv(a.slot, a.current);
        }
    }
    const GLenum mode = asLines ? GL_LINES : GL_TRIANGLES;
    // The offset is in bytes: index first 30 starts at byte 60, two bytes per index.
    const void* offset = reinterpret_cast<void*>(size_t(first) * sizeof(uint16_t));
    // Without rectangles there is one plain draw. Otherwise the draw repeats, scissored to each
    // non-empty rectangle, and scissoring is then switched off.
    if (layer.drawRects.empty()) {
        emscripten_glDrawElements(mode, count, GL_UNSIGNED_SHORT, offset);
        return;
    }
    // The same triangles, once in each rectangle where they may show.
    emscripten_glEnable(GL_SCISSOR_TEST);
    for (const WindowRect& r : layer.drawRects) {
        if (r.width <= 0 || r.height <= 0)
            continue;
        emscripten_glScissor(r.x, r.y, r.width, r.height);
        emscripten_glDrawElements(mode, count, GL_UNSIGNED_SHORT, offset);
    }
    emscripten_glDisable(GL_SCISSOR_TEST);
}

void beginPrimitive(GLenum mode)
{
    // The mode decides later, in endPrimitive, how the gathered vertices are indexed.
    layer.inPrimitive = true;
    layer.primitiveMode = mode;
    // Example: a list draws one primitive, then sets a colour. listSets.color becomes true while
    // stepOwn.color is still false, so the next primitive closes the step.
    if (layer.compilingList != 0) {
        // A list step's primitives all own the same attributes: one that
        // starts after the list set another attribute starts a new step.
        const OwnAttributes& sets = layer.listSets;
        const OwnAttributes& own = layer.stepOwn;
        if (sets.color != own.color || sets.normal != own.normal || sets.texCoord != own.texCoord)
            closeListStep();
    }
    LayerGeometry& g = layer.compilingList != 0 ? layer.listGeometry : layer.immediate;
    // Indices of this primitive start at the first vertex it will add.
    layer.primitiveStart = g.vertices.size();
}

void addVertex(float x, float y, float z)
{
    // Vertices outside glBegin and glEnd are ignored.
    if (!layer.inPrimitive)
        return;
    const bool compiling = layer.compilingList != 0;
    LayerGeometry& g = compiling ? layer.listGeometry : layer.immediate;
    // The cap keeps every index below 65535, within 16 bits. Vertices beyond it are dropped.
    if (g.vertices.size() >= maxBatchVertices)
        return;
    LayerVertex v;
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    // The vertex takes a copy of the current attributes: the list's own while compiling, the
    // layer's otherwise.
    std::memcpy(v.color, compiling ? layer.listColor : layer.color, sizeof v.color);
    std::memcpy(v.normal, compiling ? layer.listNormal : layer.normal, sizeof v.normal);
    std::memcpy(v.texCoord, compiling ? layer.listTexCoord : layer.texCoord, sizeof v.texCoord);
    g.vertices.push_back(v);
}

void endPrimitive()
{
    // An endPrimitive without a begun primitive does nothing.
    if (!layer.inPrimitive)
        return;
    layer.inPrimitive = false;
    const bool compiling = layer.compilingList != 0;
    LayerGeometry& g = compiling ? layer.listGeometry : layer.immediate;
    // Immediate mode indexes only the form it will draw. Example: compiled GL_QUADS gives both
    // triangles and outlines, while immediate GL_QUADS with filled polygons gives only triangles.
    const bool lineMode = isLineMode(layer.primitiveMode);
    // A list keeps both forms: its polygon mode is the one when it runs.
    const bool wantTriangles = !lineMode && (compiling || !drawingLines());
    const bool wantLines = lineMode || compiling || drawingLines();
    const size_t trianglesBefore = g.triangles.size();
    indexPrimitive(g, layer.primitiveMode, layer.primitiveStart, g.vertices.size(), wantTriangles, wantLines);
    // The record of vertices and triangle range per primitive lets closeListStep fold quad strips.
    if (compiling)
        layer.stepPrimitives.push_back(ListPrimitive{layer.primitiveMode, uint32_t(layer.primitiveStart),
                                                     uint32_t(g.vertices.size() - layer.primitiveStart),
                                                     int32_t(trianglesBefore),
                                                     int32_t(g.triangles.size() - trianglesBefore)});
    // Attributes set within the primitive belong to it.
    if (compiling)
        layer.stepOwn = layer.listSets;
}

namespace {

// Draws triangles or lines of the immediate batch through the stream buffers.
void drawImmediate(const LayerGeometry& g, const std::vector<uint16_t>& indices, bool lines, bool magnified)
{
    // The stream buffers are about to be refilled: what waits is drawn first.
    settleStackedQuads();
    // The vertices and indices are copied into the stream buffers anew on each draw. The bind
    // helpers keep their cache current.
    bindArrayBuffer(layer.streamVertexBuffer);
    emscripten_glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(LayerVertex)), g.vertices.data(),
                            GL_STREAM_DRAW);
    bindIndexBuffer(layer.streamIndexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                            GL_STREAM_DRAW);
    // A level plane behind the tubes drawn so far is drawn only where it may show.
    if (!lines)
        limitPlaneDraw(g, indices);
    // Immediate vertices carry every attribute, and the indices start at 0 in the fresh stream
    // buffer.
    drawBatch(layer.streamVertexBuffer, layer.streamIndexBuffer, lines, 0, int32_t(indices.size()),
              OwnAttributes{true, true, true}, magnified);
    // Cleared so the rectangles chosen for this plane do not limit other draws.
    layer.drawRects.clear();
}

// Draws textured triangles of the immediate batch, a quad that magnifies its
// texture only in part as its magnifying cells and the rest.
void drawTextured(const LayerGeometry& g, const std::vector<uint16_t>& triangles, bool magnified)
{
    // Scratch storage kept between calls so its memory is reused.
    static LayerGeometry grid;
    static std::vector<uint16_t> near, far;
    // The cells that do not magnify are drawn before the magnifying cells, each with its own
    // filter.
    if (!magnified && splitMagnifiedCells(g, triangles, &grid, &near, &far)) {
        if (!far.empty())
            drawImmediate(grid, far, false, false);
        drawImmediate(grid, near, false, true);
    } else {
        drawImmediate(g, triangles, false, magnified);
    }
}

}  // namespace

void flushImmediate()
{
    // During compilation the primitives stay in the list geometry.
    if (layer.compilingList != 0)
        return;  // a list's primitives are drawn when the list runs
    LayerGeometry& g = layer.immediate;
    if (layer.ready && layer.rasterising && !g.vertices.empty()) {
        // Line primitives index no triangles, so an empty triangle list means lines.
        const bool lines = drawingLines() || g.triangles.empty();
        const std::vector<uint16_t>& indices = lines ? g.lines : g.triangles;
        // The magnification test needs triangles and texturing.
        const bool magnified = !lines && layer.texturing && !indices.empty() && magnifiesTexture(g, indices);
        std::vector<uint16_t> constant, rest;
        float texel[4];
        // With no indices nothing is drawn, but the geometry is still cleared below.
        if (indices.empty()) {
        } else if (cpuRegionOpen()) {
            drawImmediateOnCpu(g, indices, lines);
        } else if (!lines && stackImmediateQuad(g, magnified)) {
        } else if (!lines && layer.texturing && splitConstantTexel(g, indices, &constant, &rest, texel)) {
            // Fragments that all take one texel are spared the sampling.
            if (!rest.empty())
                drawTextured(g, rest, magnifiesTexture(g, rest));
            // The constant triangles are drawn with constantTexel set, which selects a variant
            // that takes the texel as a uniform and samples no texture. The flag is cleared
            // afterwards.
            layer.constantTexel = true;
            std::memcpy(layer.texel, texel, sizeof layer.texel);
            drawImmediate(g, constant, false, true);
            layer.constantTexel = false;
        } else {
            drawImmediate(g, indices, lines, magnified);
        }
    }
    // The batch is always emptied, drawn or not.
    g.vertices.clear();
    g.triangles.clear();
    g.lines.clear();
}

void closeListStep()
{
    // Outside compilation there is no step to close.
    if (layer.compilingList == 0)
        return;
    DisplayList& list = layer.lists[layer.compilingList];
    const LayerGeometry& g = layer.listGeometry;
    const int32_t triangleEnd = int32_t(g.triangles.size());
    const int32_t lineEnd = int32_t(g.lines.size());
    // When no indices were added, no step is made and the recorded primitives are dropped.
    if (triangleEnd == layer.stepTriangleStart && lineEnd == layer.stepLineStart) {
        layer.stepPrimitives.clear();
        return;
    }
    ListStep step{};
    step.isMatrix = false;
    step.triangleFirst = layer.stepTriangleStart;
    step.triangleCount = triangleEnd - layer.stepTriangleStart;
    step.lineFirst = layer.stepLineStart;
    step.lineCount = lineEnd - layer.stepLineStart;
    step.own = layer.stepOwn;
    // The box starts at the step's first vertex and grows over every later vertex, for
    // boxOutOfView and the tube tests.
    for (int axis = 0; axis < 3; ++axis) {
        step.boxMin[axis] = g.vertices[layer.stepVertexStart].position[axis];
        step.boxMax[axis] = step.boxMin[axis];
    }
    for (size_t v = layer.stepVertexStart; v < g.vertices.size(); ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            step.boxMin[axis] = std::min(step.boxMin[axis], g.vertices[v].position[axis]);
            step.boxMax[axis] = std::max(step.boxMax[axis], g.vertices[v].position[axis]);
        }
    }
    std::vector<uint16_t> folded;
    // Folded indices are appended to the list-wide folded array, and the step keeps their place in
    // it.
    if (foldQuadStrips(g, layer.stepPrimitives, &folded)) {
        step.foldedFirst = int32_t(layer.listFolded.size());
        step.foldedCount = int32_t(folded.size());
        layer.listFolded.insert(layer.listFolded.end(), folded.begin(), folded.end());
    }
    layer.stepPrimitives.clear();
    std::vector<uint16_t> once, twice;
    // pairLines splits the step's edges into those drawn once and those drawn twice, stored one
    // after the other in listPaired.
    if (pairLines(g, step.lineFirst, step.lineCount, &once, &twice)) {
        step.onceFirst = int32_t(layer.listPaired.size());
        step.onceCount = int32_t(once.size());
        layer.listPaired.insert(layer.listPaired.end(), once.begin(), once.end());
        step.twiceFirst = int32_t(layer.listPaired.size());
        step.twiceCount = int32_t(twice.size());
        layer.listPaired.insert(layer.listPaired.end(), twice.begin(), twice.end());
    }
    list.steps.push_back(step);
    // The next step starts where this one ends, in indices and vertices.
    layer.stepTriangleStart = triangleEnd;
    layer.stepLineStart = lineEnd;
    layer.stepVertexStart = g.vertices.size();
}

extern "C" {

void glBegin(GLenum mode)
{
    // A glBegin inside a primitive is ignored.
    if (layer.inPrimitive)
        return;
    beginPrimitive(mode);
}

void glEnd()
{
    if (!layer.inPrimitive)
        return;
    // Outside a list, each glEnd draws its primitive at once. Inside one, flushImmediate returns
    // at once.
    endPrimitive();
    flushImmediate();
}

GLuint glGenLists(GLsizei range)
{
    // A range of zero or less allocates nothing and returns 0.
    if (range <= 0)
        return 0;
    const GLuint first = GLuint(layer.lists.size());
    // Names are consecutive slots in layer.lists. Example: with 5 slots, range 3 returns 5 and
    // grows the table to 8.
    layer.lists.resize(layer.lists.size() + size_t(range), DisplayList{});
    return first;
}

GLboolean glIsList(GLuint list)
{
    // Every name handed out counts, whether or not it has been compiled.
    return list != 0 && list < layer.lists.size() ? GL_TRUE : GL_FALSE;
}

void glNewList(GLuint list, GLenum mode)
{
    // A glNewList while a list is compiling, for name 0 or for an unallocated name, is ignored.
    if (layer.compilingList != 0 || list == 0 || list >= layer.lists.size())
        return;
    // Only GL_COMPILE is supported: the lists are run afterwards.
    (void)mode;
    // Compiling a name replaces whatever it held.
    layer.lists[list] = DisplayList{};
    layer.compilingList = list;
    layer.listGeometry = LayerGeometry{};
    layer.stepPrimitives.clear();
    layer.listFolded.clear();
    layer.listPaired.clear();
    layer.listSets = OwnAttributes{false, false, false};
    layer.stepOwn = layer.listSets;
    layer.stepTriangleStart = layer.stepLineStart = 0;
    layer.stepVertexStart = 0;
    // Vertices before the list sets an attribute take the one current when
    // the list runs; these values only fill the unused slots.
    std::memcpy(layer.listColor, layer.color, sizeof layer.listColor);
    std::memcpy(layer.listNormal, layer.normal, sizeof layer.listNormal);
    std::memcpy(layer.listTexCoord, layer.texCoord, sizeof layer.listTexCoord);
}

void glEndList()
{
    if (layer.compilingList == 0)
        return;
    // The last step is closed before the end attributes and buffers are recorded.
    closeListStep();
    DisplayList& list = layer.lists[layer.compilingList];
    list.setsAtEnd = layer.listSets;
    std::memcpy(list.endColor, layer.listColor, sizeof list.endColor);
    std::memcpy(list.endNormal, layer.listNormal, sizeof list.endNormal);
    std::memcpy(list.endTexCoord, layer.listTexCoord, sizeof list.endTexCoord);
    // The indices are uploaded in the order triangles, lines, folded, paired, matching the offsets
    // uploadList records.
    uploadList(list, layer.listGeometry, layer.listFolded, layer.listPaired);
    // The geometry and paired indices are kept on the list, where runList's CPU path can reach
    // them.
    list.geometry = std::move(layer.listGeometry);
    list.paired = std::move(layer.listPaired);
    layer.listGeometry = LayerGeometry{};
    // Swapping with an empty vector releases the folded indices' storage.
    std::vector<uint16_t>().swap(layer.listFolded);
    layer.listPaired = std::vector<uint16_t>();
    layer.compilingList = 0;
}

void glCallList(GLuint list)
{
    // A call made while compiling is not recorded in the list and draws nothing.
    if (layer.compilingList != 0)
        return;  // lists inside lists are not needed
    runList(list);
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    // Only byte codes are read. Example: with listBase 100, code 65 runs list 165.
    if (type != GL_UNSIGNED_BYTE || lists == nullptr)
        return;
    const auto* codes = static_cast<const GLubyte*>(lists);
    for (GLsizei i = 0; i < n; ++i)
        glCallList(layer.listBase + codes[i]);
}

}  // extern "C"
