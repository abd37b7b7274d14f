// Recording stand-ins for the five scenes.
#include "tests/demo/scene_recorder.h"

#include "demo/scenes.h"

SceneCall lastSceneCall{};

namespace {
// Overwrites scene and all three arguments on every call, so a one-argument scene leaves the other
// two at zero rather than at an earlier call's values; calls only grows.
void record(const char* scene, float a, float b = 0.0f, float c = 0.0f)
{
    lastSceneCall.scene = scene;
    lastSceneCall.arguments[0] = a;
    lastSceneCall.arguments[1] = b;
    lastSceneCall.arguments[2] = c;
    ++lastSceneCall.calls;
}
}  // namespace

void drawOpeningScene(float offset) { record("opening", offset); }
void drawPillarHallScene(float camX, float camY, float camZ) { record("pillarHall", camX, camY, camZ); }
void drawTitleScene(float seconds) { record("title", seconds); }
void drawCheckerZoomScene(float phase) { record("checkerZoom", phase); }
void drawCreditsScene(float seconds) { record("credits", seconds); }
