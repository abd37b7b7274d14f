// The song itself: its sections, chords, drum grooves, bass, arpeggios, pads and melody.
#pragma once

#include "xm_song.h"

// Builds the whole song, instruments included.
Song composeSong();
