// Sound synthesis for the song's samples: drums from noise and swept sines,
// tones from band-limited harmonic sums. Everything is deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The generator's own records and operations, apart from the demo's music engine.
namespace songgen {

using Signal = std::vector<double>;

// A small xorshift generator: the same seed gives the same noise on every machine.
struct Rng {
    uint32_t state;
};

// Returns a uniform value in [-1, 1).
double nextNoise(Rng& rng);

// The relative note and finetune that make a note play a sample at a wanted rate,
// with the rate the player will really use.
struct Tuning {
    int8_t relativeNote;
    int8_t finetune;
    double rate;
};

// Tunes a sample so that the 1-based XM `note` plays it at about `rate` frames per second.
Tuning tuneFor(double rate, int note);

// Scales a signal so that its largest magnitude becomes `peak` of full scale, as 16-bit PCM.
std::vector<int16_t> toPcm(const Signal& signal, double peak);

// Drums, each rendered at `rate` frames per second.
Signal synthKick(double rate);
Signal synthSnare(double rate);
Signal synthHat(double rate, double decaySeconds, uint32_t seed);
Signal synthCrash(double rate);
Signal synthNoiseSwell(double rate, double seconds);

// A periodic tone of `cycles` cycles of `cycleLength` frames each; harmonic k (1-based)
// has the amplitude `amplitude(k, t)` at time t counted in cycles. Harmonics stay below
// half of the cycle length, so the tone is free of aliasing at its own rate.
Signal synthHarmonicTone(int cycleLength, int cycles, const std::function<double(int, double)>& amplitude);

// A lead voice: a pulse whose width sweeps and returns over `loopCycles`, plus a saw that
// turns exactly one cycle more over the same span, so the span loops seamlessly.
Signal synthLead(int cycleLength, int attackCycles, int loopCycles);

// A sustained chord (semitone offsets from the root) of soft detuned saws, `seconds` long,
// with the root at `rootHz` and rendered at `rate`.
Signal synthPad(double rate, double rootHz, const std::vector<int>& semitones, double seconds, uint32_t seed);

}  // namespace songgen
