// The wire sphere's vertices and facets, and its drawing in runs of lines and
// quads.
#include "demo/wire_sphere.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr GLint maxDetail = 254;  // (slices + 1) x (stacks + 1) vertices fit 16 bits
constexpr int cornersPerQuad = 4;

// How far inside each clip plane a vertex must lie, as a fraction of its w,
// to be certain that the renderer clips nothing there despite rounding.
constexpr double insideMargin = 1.0 / 1024.0;

// A run of quads this short between quads that must be sent as quads is sent
// as quads too: a few more facets to outline cost less than two more draws.
constexpr size_t shortestLineRun = 8;

// One point of the sphere's grid: row 0 is the pole at +z, row `stacks` the
// pole at -z; column `slices` closes the ring at the angle of column 0. The
// arithmetic (angles rounded to float, sines in double, products in the
// order below) reproduces the quadric's vertices bit for bit.
struct GridPoint {
    GLfloat position[3];
    GLfloat normal[3];
    GLfloat texCoord[2];
};

GridPoint gridPoint(GLdouble radius, GLint slices, GLint stacks, GLint row, GLint column)
{
    const GLfloat rho = GLfloat(row * (pi / stacks));
    const GLfloat theta = column == slices ? 0.0f : GLfloat(column * (2.0 * pi / slices));
    const GLfloat sinTheta = GLfloat(std::sin(double(theta)));
    const GLfloat cosTheta = GLfloat(std::cos(double(theta)));
    const GLfloat sinRho = GLfloat(std::sin(double(rho)));
    const GLfloat cosRho = GLfloat(std::cos(double(rho)));
    GridPoint point{};
    point.normal[0] = sinTheta * sinRho;
    point.normal[1] = cosTheta * sinRho;
    point.normal[2] = cosRho;
    const GLfloat ringRadius = GLfloat(radius * std::sin(double(rho)));
    point.position[0] = sinTheta * ringRadius;
    point.position[1] = cosTheta * ringRadius;
    point.position[2] = GLfloat(radius * std::cos(double(rho)));
    if (row == stacks) {  // the far pole sits exactly on the axis
        point.position[0] = 0.0f;
        point.position[1] = 0.0f;
    }
    point.texCoord[0] = 1.0f - GLfloat(column) / GLfloat(slices);
    point.texCoord[1] = 1.0f - GLfloat(row) / GLfloat(stacks);
    return point;
}

// Marks each vertex that lies inside all six clip planes with room to spare
// under the current modelview and projection matrices.
void markInsideVertices(const WireSphere& sphere, WireSphereBatch* batch)
{
    GLfloat modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    double clip[16];  // projection x modelview, column-major
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(projection[k * 4 + row]) * double(modelview[column * 4 + k]);
            clip[column * 4 + row] = sum;
        }
    }
    const size_t vertexCount = sphere.positions.size() / 3;
    batch->vertexInside.resize(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) {
        const GLfloat* p = &sphere.positions[v * 3];
        double c[4];
        for (int row = 0; row < 4; ++row)
            c[row] = clip[row] * p[0] + clip[4 + row] * p[1] + clip[8 + row] * p[2] + clip[12 + row];
        const double limit = c[3] * (1.0 - insideMargin);
        batch->vertexInside[v] = std::fabs(c[0]) < limit && std::fabs(c[1]) < limit && std::fabs(c[2]) < limit;
    }
}

bool quadInside(const WireSphere& sphere, const WireSphereBatch& batch, size_t quad)
{
    const GLushort* corner = &sphere.quadCorners[quad * cornersPerQuad];
    return batch.vertexInside[corner[0]] && batch.vertexInside[corner[1]] && batch.vertexInside[corner[2]] &&
           batch.vertexInside[corner[3]];
}

// Sends quads first to end (exclusive) as lines (the outline each quad gets
// under polygon mode, from its last corner round) or as quads.
void drawRun(const WireSphere& sphere, WireSphereBatch* batch, size_t first, size_t end, bool asLines)
{
    if (first == end)
        return;
    std::vector<GLushort>& indices = batch->indices;
    indices.clear();
    for (size_t quad = first; quad < end; ++quad) {
        const GLushort* c = &sphere.quadCorners[quad * cornersPerQuad];
        if (asLines) {
            const GLushort lineEnds[8] = {c[3], c[0], c[0], c[1], c[1], c[2], c[2], c[3]};
            indices.insert(indices.end(), lineEnds, lineEnds + 8);
        } else {
            indices.insert(indices.end(), c, c + cornersPerQuad);
        }
    }
    glDrawElements(asLines ? GL_LINES : GL_QUADS, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
}

}  // namespace

WireSphere buildWireSphere(GLdouble radius, GLint slices, GLint stacks)
{
    WireSphere sphere{};
    if (slices < 2 || stacks < 1 || slices > maxDetail || stacks > maxDetail)
        return sphere;
    const GLint columns = slices + 1;
    for (GLint row = 0; row <= stacks; ++row) {
        for (GLint column = 0; column < columns; ++column) {
            const GridPoint point = gridPoint(radius, slices, stacks, row, column);
            sphere.positions.insert(sphere.positions.end(), point.position, point.position + 3);
        }
    }
    // The quadric sends one quad strip per stack, each step pairing the
    // lower row's vertex with the upper row's. A quad (lower b, lower a,
    // upper a, upper b) is outlined and clipped exactly as the strip's quad.
    for (GLint upperRow = 0; upperRow < stacks; ++upperRow) {
        for (GLint column = 0; column < slices; ++column) {
            const auto index = [&](GLint row, GLint col) { return GLushort(row * columns + col); };
            const GLushort corners[cornersPerQuad] = {index(upperRow + 1, column + 1), index(upperRow + 1, column),
                                                      index(upperRow, column), index(upperRow, column + 1)};
            sphere.quadCorners.insert(sphere.quadCorners.end(), corners, corners + cornersPerQuad);
        }
    }
    // The quadric's last vertex: the upper row of the last strip, last column.
    const GridPoint last = gridPoint(radius, slices, stacks, stacks - 1, slices);
    for (int k = 0; k < 3; ++k)
        sphere.endNormal[k] = last.normal[k];
    sphere.endTexCoord[0] = last.texCoord[0];
    sphere.endTexCoord[1] = last.texCoord[1];
    return sphere;
}

void drawWireSphere(const WireSphere& sphere, WireSphereBatch* batch)
{
    const size_t quadCount = sphere.quadCorners.size() / cornersPerQuad;
    if (quadCount > 0) {
        markInsideVertices(sphere, batch);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, sphere.positions.data());
        // Runs of quads wholly inside go as lines, the rest as quads; a short
        // inside run between outside ones joins the quads.
        size_t quadsStart = 0;
        size_t quad = 0;
        while (quad < quadCount) {
            size_t insideEnd = quad;
            while (insideEnd < quadCount && quadInside(sphere, *batch, insideEnd))
                ++insideEnd;
            if (insideEnd - quad >= shortestLineRun) {
                drawRun(sphere, batch, quadsStart, quad, false);
                drawRun(sphere, batch, quad, insideEnd, true);
                quadsStart = insideEnd;
            }
            quad = insideEnd + 1;  // the quad at insideEnd, if any, lies outside
        }
        drawRun(sphere, batch, quadsStart, quadCount, false);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glNormal3fv(sphere.endNormal);
    glTexCoord2fv(sphere.endTexCoord);
}
