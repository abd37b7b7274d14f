// The song itself: its sections, chords, drum grooves, bass, arpeggios, pads and melody.
#pragma once

#include "xm_song.h"

// The generator's own records and operations, apart from the demo's music engine.
namespace songgen {

// Builds the whole song, instruments included.
Song composeSong();

}  // namespace songgen
