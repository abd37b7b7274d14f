// Graphics set-up of the demo: what the shell runs once the GL context is
// current and before the music starts.
#pragma once

#include "platform/handles.h"

// Makes the textures, the scene objects, the initial GL state and the text
// font (face "Arial", built on the device context) in that order. Returns
// false when it cannot complete: the text font's record cannot be allocated.
// Needs the GL context current.
bool setupDemoGraphics(DeviceContextHandle deviceContext);
