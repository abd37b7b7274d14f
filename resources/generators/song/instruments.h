// The song's instruments: numbers (1-based, as pattern cells name them) and their synthesis.
#pragma once

#include "xm_song.h"

#include <vector>

// The generator's own records and operations, apart from the demo's music engine.
namespace songgen {

enum InstrumentNumber : uint8_t {
    kickInstrument = 1,
    snareInstrument,
    closedHatInstrument,
    openHatInstrument,
    crashInstrument,
    bassInstrument,
    arpInstrument,
    padMinorInstrument,
    padMajorInstrument,
    leadInstrument,
    swellInstrument,
};

// Synthesises every instrument, in the order of their numbers.
std::vector<Instrument> makeInstruments();

}  // namespace songgen
