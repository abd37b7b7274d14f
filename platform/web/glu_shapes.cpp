// GLU's perspective, look-at and quadrics over the GL 1.1 layer, with the
// same vertex order, normals and texture coordinates as the desktop GLU, so
// that the pictures (and the attributes left current afterwards) match.
#include "platform/web/gl11_state.h"

#include <cmath>
#include <utility>
#include <vector>

struct GLUquadric {
    GLenum normals;
    bool textureCoords;
    GLenum orientation;
};

namespace {

constexpr double pi = 3.14159265358979323846;

void normalizeVector(float v[3])
{
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0.0f)
        return;
    v[0] /= r, v[1] /= r, v[2] /= r;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Sine and cosine of the angles 2 pi i / slices (angle kept in single
// precision), with entry slices repeating entry 0.
void sliceAngles(int slices, std::vector<float>* sines, std::vector<float>* cosines)
{
    sines->resize(size_t(slices) + 1);
    cosines->resize(size_t(slices) + 1);
    for (int i = 0; i < slices; ++i) {
        const float angle = float(2 * pi * i / slices);
        (*sines)[size_t(i)] = float(std::sin(angle));
        (*cosines)[size_t(i)] = float(std::cos(angle));
    }
    (*sines)[size_t(slices)] = (*sines)[0];
    (*cosines)[size_t(slices)] = (*cosines)[0];
}

void buildCylinder(const GLUquadric& q, GLdouble baseRadius, GLdouble topRadius, GLdouble height, GLint slices,
                   GLint stacks);
void buildSphere(const GLUquadric& q, GLdouble radius, GLint slices, GLint stacks);

// Everything that shapes a quadric's vertices.
struct ShapeKey {
    int kind;  // 0 cylinder, 1 sphere
    double sizes[3];
    GLint slices, stacks;
    GLenum normals, orientation;
    bool textureCoords;

    bool operator==(const ShapeKey& o) const
    {
        return kind == o.kind && sizes[0] == o.sizes[0] && sizes[1] == o.sizes[1] && sizes[2] == o.sizes[2] &&
               slices == o.slices && stacks == o.stacks && normals == o.normals && orientation == o.orientation &&
               textureCoords == o.textureCoords;
    }
};

// Lists made for quadrics drawn outside a list, by shape.
std::vector<std::pair<ShapeKey, GLuint>> shapeLists;

// Draws a quadric: outside a list, from a list of its own that is compiled
// on the shape's first draw, so that its vertices are made and uploaded once
// rather than every frame (the list keeps the current colour, and the normal
// and texture coordinate left current, as drawing it directly would).
template <typename Build>
void drawShape(const ShapeKey& key, Build build)
{
    if (layer.compilingList != 0) {
        build();
        return;
    }
    GLuint name = 0;
    for (const auto& entry : shapeLists)
        if (entry.first == key)
            name = entry.second;
    if (name == 0) {
        name = glGenLists(1);
        if (name == 0)
            return;
        glNewList(name, GL_COMPILE);
        build();
        glEndList();
        shapeLists.emplace_back(key, name);
    }
    glCallList(name);
}

}  // namespace

void forgetShapeLists()
{
    shapeLists.clear();
}

extern "C" {

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    const double radians = fovy / 2 * pi / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return;
    const double cotangent = std::cos(radians) / sine;
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(zFar + zNear) / deltaZ;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    m[15] = 0;
    glMultMatrixd(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY, GLdouble centerZ,
               GLdouble upX, GLdouble upY, GLdouble upZ)
{
    float forward[3] = {float(centerX - eyeX), float(centerY - eyeY), float(centerZ - eyeZ)};
    float up[3] = {float(upX), float(upY), float(upZ)};
    float side[3];
    normalizeVector(forward);
    cross(forward, up, side);
    normalizeVector(side);
    cross(side, forward, up);
    const float m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                         side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    glMultMatrixf(m);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

GLUquadric* gluNewQuadric()
{
    return new GLUquadric{GLU_SMOOTH, false, GLU_OUTSIDE};
}

void gluDeleteQuadric(GLUquadric* quadric)
{
    delete quadric;
}

void gluQuadricNormals(GLUquadric* quadric, GLenum normals)
{
    if (quadric != nullptr)
        quadric->normals = normals;
}

void gluQuadricTexture(GLUquadric* quadric, GLboolean textureCoords)
{
    if (quadric != nullptr)
        quadric->textureCoords = textureCoords != GL_FALSE;
}

void gluQuadricOrientation(GLUquadric* quadric, GLenum orientation)
{
    if (quadric != nullptr)
        quadric->orientation = orientation;
}

void gluQuadricDrawStyle(GLUquadric*, GLenum) {}

void gluCylinder(GLUquadric* quadric, GLdouble baseRadius, GLdouble topRadius, GLdouble height, GLint slices,
                 GLint stacks)
{
    if (quadric == nullptr || slices < 2 || stacks < 1 || layer.inPrimitive)
        return;
    const ShapeKey key{0, {baseRadius, topRadius, height}, slices, stacks, quadric->normals, quadric->orientation,
                       quadric->textureCoords};
    drawShape(key, [&] {
        // The cylinder's steps of its own, marked as a tube when it is one
        // whose outer faces are the front ones.
        closeListStep();
        std::vector<ListStep>& steps = layer.lists[layer.compilingList].steps;
        const size_t first = steps.size();
        buildCylinder(*quadric, baseRadius, topRadius, height, slices, stacks);
        closeListStep();
        if (baseRadius == topRadius && baseRadius > 0 && height > 0 && quadric->orientation == GLU_OUTSIDE)
            for (size_t i = first; i < steps.size(); ++i) {
                steps[i].tubeRadius = float(baseRadius);
                steps[i].tubeHeight = float(height);
                // The slices' flat faces come nearest the axis at their middles.
                steps[i].tubeInnerRadius = float(baseRadius * std::cos(3.14159265358979323846 / slices));
            }
    });
}

void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks)
{
    if (quadric == nullptr || slices < 2 || stacks < 1 || layer.inPrimitive)
        return;
    const ShapeKey key{1, {radius, 0.0, 0.0}, slices, stacks, quadric->normals, quadric->orientation,
                       quadric->textureCoords};
    drawShape(key, [&] { buildSphere(*quadric, radius, slices, stacks); });
}

}  // extern "C"

namespace {

// An open cylinder along +z as quad strips, stack by stack (filled style,
// smooth or no normals).
void buildCylinder(const GLUquadric& q, GLdouble baseRadius, GLdouble topRadius, GLdouble height, GLint slices,
                   GLint stacks)
{
    const GLUquadric* quadric = &q;
    const float deltaRadius = float(baseRadius - topRadius);
    const float length = float(std::sqrt(double(deltaRadius) * deltaRadius + height * height));
    if (length == 0.0f)
        return;
    const float zNormal = deltaRadius / length;
    const float xyNormalRatio = float(height / length);
    const bool outside = quadric->orientation == GLU_OUTSIDE;
    std::vector<float> sines, cosines;
    sliceAngles(slices, &sines, &cosines);
    for (int j = 0; j < stacks; ++j) {
        const float zLow = float(j * height / stacks);
        const float zHigh = float((j + 1) * height / stacks);
        const float radiusLow = float(baseRadius - deltaRadius * (float(j) / stacks));
        const float radiusHigh = float(baseRadius - deltaRadius * (float(j + 1) / stacks));
        beginPrimitive(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            const size_t k = size_t(i);
            if (quadric->normals != GLU_NONE) {
                const float ratio = outside ? xyNormalRatio : -xyNormalRatio;
                glNormal3f(ratio * sines[k], ratio * cosines[k], zNormal);
            }
            const float s = 1 - float(i) / slices;
            const float tLow = float(j) / stacks, tHigh = float(j + 1) / stacks;
            if (outside) {
                if (quadric->textureCoords)
                    glTexCoord2f(s, tLow);
                addVertex(radiusLow * sines[k], radiusLow * cosines[k], zLow);
                if (quadric->textureCoords)
                    glTexCoord2f(s, tHigh);
                addVertex(radiusHigh * sines[k], radiusHigh * cosines[k], zHigh);
            } else {
                if (quadric->textureCoords)
                    glTexCoord2f(s, tHigh);
                addVertex(radiusHigh * sines[k], radiusHigh * cosines[k], zHigh);
                if (quadric->textureCoords)
                    glTexCoord2f(s, tLow);
                addVertex(radiusLow * sines[k], radiusLow * cosines[k], zLow);
            }
        }
        endPrimitive();
    }
}

// A sphere about the origin as quad strips from the +z pole down (filled
// style with texture coordinates; without them the poles are fans).
void buildSphere(const GLUquadric& q, GLdouble radius, GLint slices, GLint stacks)
{
    const GLUquadric* quadric = &q;
    const bool outside = quadric->orientation == GLU_OUTSIDE;
    const bool smooth = quadric->normals != GLU_NONE;
    std::vector<float> sines, cosines;
    sliceAngles(slices, &sines, &cosines);
    std::vector<float> normalSin(size_t(stacks) + 1), normalCos(size_t(stacks) + 1);
    std::vector<float> ringRadius(size_t(stacks) + 1), ringZ(size_t(stacks) + 1);
    for (int j = 0; j <= stacks; ++j) {
        const float angle = float(pi * j / stacks);
        const size_t k = size_t(j);
        normalSin[k] = float(outside ? std::sin(angle) : -std::sin(angle));
        normalCos[k] = float(outside ? std::cos(angle) : -std::cos(angle));
        ringRadius[k] = float(radius * std::sin(angle));
        ringZ[k] = float(radius * std::cos(angle));
    }
    // The poles are points.
    ringRadius[0] = 0;
    ringRadius[size_t(stacks)] = 0;

    const auto vertexAt = [&](int i, int j) {
        const size_t a = size_t(i), b = size_t(j);
        if (smooth)
            glNormal3f(sines[a] * normalSin[b], cosines[a] * normalSin[b], normalCos[b]);
        if (quadric->textureCoords)
            glTexCoord2f(1 - float(i) / slices, 1 - float(j) / stacks);
        addVertex(ringRadius[b] * sines[a], ringRadius[b] * cosines[a], ringZ[b]);
    };

    int start = 0, finish = stacks;
    if (!quadric->textureCoords) {
        start = 1, finish = stacks - 1;
        // Top cap: a fan around the +z pole.
        beginPrimitive(GL_TRIANGLE_FAN);
        if (smooth)
            glNormal3f(0, 0, outside ? 1.0f : -1.0f);
        addVertex(0, 0, float(radius));
        for (int i = slices; i >= 0; --i)
            vertexAt(i, 1);
        endPrimitive();
    }
    for (int j = start; j < finish; ++j) {
        beginPrimitive(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            if (outside) {
                vertexAt(i, j + 1);
                vertexAt(i, j);
            } else {
                vertexAt(i, j);
                vertexAt(i, j + 1);
            }
        }
        endPrimitive();
    }
    if (!quadric->textureCoords) {
        // Bottom cap: a fan around the -z pole.
        beginPrimitive(GL_TRIANGLE_FAN);
        if (smooth)
            glNormal3f(0, 0, outside ? -1.0f : 1.0f);
        addVertex(0, 0, float(-radius));
        for (int i = 0; i <= slices; ++i)
            vertexAt(i, stacks - 1);
        endPrimitive();
    }
}

}  // namespace
