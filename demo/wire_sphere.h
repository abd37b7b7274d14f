// A sphere drawn as the wire outline of its facets, the way the title scene
// draws its eight spheres, at less cost to a software renderer.
//
// It gives the same pixels as the quadric sphere of the same size and detail
// drawn with polygon mode GL_LINE on Mesa's software renderer: the same
// vertices to the last bit, and the same lines in the same order and
// direction as that renderer outlines the sphere's quad strips (the order
// matters where blended lines overlap under the depth test). Facets that lie
// wholly inside the view volume are sent as those lines, which spares the
// renderer outlining each facet and copying each line's ends; facets at or
// beyond its edge are sent as quads and outlined by polygon mode as before,
// since a clipped outline differs from clipped lines. It leaves the same
// current normal and texture coordinate behind.
#pragma once

#include "platform/gl.h"

#include <vector>

struct WireSphere {
    std::vector<GLfloat> positions;    // x, y, z of each vertex, row by row
    std::vector<GLushort> quadCorners;  // four vertex indices per facet, in drawing order
    GLfloat endNormal[3];               // the quadric's last normal and texture coordinate
    GLfloat endTexCoord[2];
};

// Buffers reused from frame to frame while drawing.
struct WireSphereBatch {
    std::vector<unsigned char> vertexInside;  // per vertex: safely inside the view volume
    std::vector<GLushort> indices;            // the current run's lines or quads
};

// Builds the facets of a sphere centred on the origin, its first stack at +z.
// Slices and stacks above 254 do not fit the 16-bit indices and give an empty
// sphere, as do fewer than 2 slices or 1 stack.
WireSphere buildWireSphere(GLdouble radius, GLint slices, GLint stacks);

// Draws the sphere under the current matrices; both polygon modes must be
// GL_LINE. Client state is left as found (no arrays enabled); the current
// normal and texture coordinate are left as the quadric would leave them.
void drawWireSphere(const WireSphere& sphere, WireSphereBatch* batch);
