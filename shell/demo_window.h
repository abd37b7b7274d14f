// The demo's window and GL context: opening, closing, the fixed projection
// and the start-up of graphics and music.
#pragma once

// Caption of the boxes that tell a failed set-up step.
inline constexpr const char* captionSetUpFailure = "ERROR";

// Opens the window (fullscreen when asked and possible) with its GL context
// current on this thread, sets up all graphics and starts the music. Returns
// false after a failure, having shown its message and released what it made.
bool openDemoWindow(bool fullscreen);

// Stops the music and releases, in order, the display mode, the GL context,
// the device context, the window and the class. Safe in any partial state.
void closeDemoWindow();

// Sets up the demo's graphics (textures, scene objects, GL state, font) and
// starts the music. Returns false when the graphics cannot be set up.
bool initGraphics();
