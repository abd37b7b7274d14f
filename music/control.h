// Music control: the whole interface between the shell and the music.
#pragma once

// What a failed start throws: message is "Failed to init sound system" or
// "Failed to load song" (a constant string, never freed).
struct MusicStartError {
    const char* message;
};

// Starts the song embedded in the executable on its own thread. Returns true
// when it plays; throws MusicStartError when it cannot start.
bool startMusic();

// Stops the song and closes the audio device. Safe without a prior start.
void stopMusic();
