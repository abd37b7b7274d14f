// The five scenes of the demo and the scene objects they share.
//
// A scene is called once per frame after the timeline has cleared the colour
// and depth buffers and reset the modelview matrix. It sets its own clear
// colour (seen at the next frame's clear) and the GL state it needs, and
// restores nothing: later scenes inherit what it leaves.
#pragma once

#include "platform/gl.h"

// Objects built once at start-up and kept until the GL context ends.
struct SceneObjects {
    GLUquadric* sceneQuadric;  // smooth normals, texture coordinates on
    GLuint pillarList;         // one pillar hanging from y = 0 down to y = -3
    // The current normal and texture coordinate that every call of the
    // pillar list leaves behind, read after its first call.
    bool pillarEndKnown;
    GLfloat pillarEndNormal[3];
    GLfloat pillarEndTexCoord[4];
};
extern SceneObjects sceneObjects;

// Builds the shared quadric and the pillar display list.
void buildSceneObjects();

// The label picture in front of white; offset brings it closer (negative).
void drawOpeningScene(float offset);

// The fogged hall of pillars seen from (camX - 23, camY - 2, camZ - 20).
void drawPillarHallScene(float camX, float camY, float camZ);

// The four corners of a picture from (-1, -1) to (1, 1) at z = 1, the
// picture's lower-left pixel at the lower-left corner; called between
// glBegin(GL_QUADS) and glEnd.
void drawPictureQuadVertices();

// Draws the cube from -1 to 1 on each axis, outward normals, one quad batch.
void drawCube();

// The dedication, the title and the tumbling nested cubes on white.
void drawTitleScene(float seconds);

// Eight additive spinning layers of the checkerboard on black.
void drawCheckerZoomScene(float phase);

// The closing words in grey and the credits picture on white.
void drawCreditsScene(float seconds);
