// Sound synthesis for the song's samples.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace songgen {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double xmBaseRate = 8363.0;  // C-4 with relative note 0 plays at this rate
constexpr int xmMiddleNote = 49;       // C-4, 1-based
constexpr int finetuneSteps = 128;     // finetune units per semitone

// A state-variable filter, used as band-pass or high-pass for the noise drums.
struct Svf {
    // The low-pass and band-pass outputs carry over from frame to frame; the high-pass output is
    // recomputed each frame.
    double low = 0, band = 0;
};

// Runs one frame of the filter at cutoff `f` (0..1 of the rate's sixth) and damping `q`.
void svfStep(Svf& s, double in, double f, double q, double& high) {
    // The low output uses the previous band value, while band uses the new high value; reordering
    // these three steps changes the filter's response.
    s.low += f * s.band;
    high = in - s.low - q * s.band;
    s.band += f * high;
}

// The filter coefficient of a cutoff, kept where the filter stays stable.
double svfCoefficient(double cutoffHz, double rate) { return 2.0 * std::sin(pi * std::min(cutoffHz / rate, 0.16)); }

}  // namespace

// xorshift32 with shifts 13, 17 and 5. The new state, read as unsigned, is mapped to the range -1
// to just under 1.
double nextNoise(Rng& rng) {
    uint32_t x = rng.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng.state = x;
    return static_cast<double>(x) / 2147483648.0 - 1.0;
}

// With 64 units per semitone, 12.0 * log2(22050 / 8363) ≈ 16.78 gives relative 17 and finetune
// -28. The exponent is (17*64 - 14) / 768, so the returned rate (close to 22050) is the rate the
// player actually uses.
Tuning tuneFor(double rate, int note) {
    double semitones = 12.0 * std::log2(rate / xmBaseRate) - (note - xmMiddleNote);
    int relative = static_cast<int>(std::lround(semitones));
    // The player halves the finetune (truncating), so only even values count.
    int fine = 2 * static_cast<int>(std::lround((semitones - relative) * finetuneSteps / 2.0));
    fine = std::clamp(fine, -128, 126);
    double exponent = ((note - xmMiddleNote + relative) * 64.0 + fine / 2) / 768.0;
    return Tuning{static_cast<int8_t>(relative), static_cast<int8_t>(fine), xmBaseRate * std::exp2(exponent)};
}

std::vector<int16_t> toPcm(const Signal& signal, double peak) {
    double largest = 0;
    for (double v : signal) largest = std::max(largest, std::fabs(v));
    // The loudest sample lands exactly at peak times full scale. A silent signal gives a scale of
    // 0 and all-zero PCM, with no division by zero.
    double scale = largest > 0 ? peak * 32767.0 / largest : 0.0;
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(signal[i] * scale, -32767.0, 32767.0)));
    return pcm;
}

Signal synthKick(double rate) {
    const int length = static_cast<int>(rate * 0.42);
    Signal out(static_cast<size_t>(length));
    double phase = 0;
    Rng rng{0x4B1C4u};
    for (int i = 0; i < length; ++i) {
        double t = i / rate;
        // The pitch starts at 198 Hz and has fallen to about 54.7 Hz by 0.1 s. The phase is
        // accumulated, so the sweep does not jump.
        double pitch = 48.0 + 110.0 * std::exp(-t * 28.0) + 40.0 * std::exp(-t * 160.0);
        phase += 2 * pi * pitch / rate;
        double body = std::sin(phase) * std::exp(-t * 7.5);
        double click = nextNoise(rng) * std::exp(-t * 350.0) * 0.35;
        // A soft saturation gives the body some punch without hard clipping.
        out[i] = std::tanh(1.6 * (body + click)) * std::min(1.0, (length - i) / (rate * 0.01));
    }
    return out;
}

Signal synthSnare(double rate) {
    const int length = static_cast<int>(rate * 0.30);
    Signal out(static_cast<size_t>(length));
    Rng rng{0x5A4E7u};
    Svf filter;
    // 3200 / 22050 ≈ 0.145 is under the 0.16 cap, so the cutoff is used as given.
    double f = svfCoefficient(3200.0, rate);
    for (int i = 0; i < length; ++i) {
        double t = i / rate;
        double tone = (std::sin(2 * pi * 185.0 * t) + 0.6 * std::sin(2 * pi * 330.0 * t)) * std::exp(-t * 30.0);
        double high = 0;
        svfStep(filter, nextNoise(rng), f, 0.9, high);
        // The noise mixes the band-pass and high-pass outputs and decays more slowly than the 185
        // Hz and 330 Hz tone. The final 20 ms fade to zero.
        double noise = (filter.band * 0.8 + high * 0.5) * std::exp(-t * 13.0);
        out[i] = (tone * 0.7 + noise) * std::min(1.0, (length - i) / (rate * 0.02));
    }
    return out;
}

Signal synthHat(double rate, double decaySeconds, uint32_t seed) {
    // The length is 4.5 decay constants, where e^-4.5 leaves about 1% of the level. At 33075 Hz
    // the closed hat's 0.03 s gives 4465 samples.
    const int length = static_cast<int>(rate * decaySeconds * 4.5);
    Signal out(static_cast<size_t>(length));
    Rng rng{seed};
    Svf filter;
    // At 33075 Hz, 7500 / 33075 ≈ 0.227 exceeds the 0.16 cap, so the coefficient is that of about
    // 5292 Hz.
    double f = svfCoefficient(7500.0, rate);
    for (int i = 0; i < length; ++i) {
        double t = i / rate;
        double high = 0;
        // Square-ish metallic partials under the noise, as cymbals have.
        double metal = 0;
        for (double partial : {3140.0, 4730.0, 6350.0, 8120.0})
            metal += std::sin(2 * pi * partial * t) > 0 ? 0.12 : -0.12;
        svfStep(filter, nextNoise(rng) + metal, f, 0.7, high);
        // A 0.8 ms ramp keeps the first sample from jumping straight to full level.
        double fadeIn = std::min(1.0, i / (rate * 0.0008));
        out[i] = high * std::exp(-t / decaySeconds) * fadeIn;
    }
    return out;
}

Signal synthCrash(double rate) {
    const int length = static_cast<int>(rate * 1.8);
    Signal out(static_cast<size_t>(length));
    Rng rng{0xC7A5u};
    Svf filter;
    double f = svfCoefficient(5200.0, rate);
    for (int i = 0; i < length; ++i) {
        double t = i / rate;
        double metal = 0;
        for (double partial : {2210.0, 3370.0, 4410.0, 5830.0, 7290.0})
            metal += std::sin(2 * pi * partial * t + partial) * 0.08;
        double high = 0;
        svfStep(filter, nextNoise(rng) + metal, f, 0.5, high);
        // Attack over 2 ms, then e^-2.2t decay. The last 50 ms also fade to zero, so the 1.8 s
        // sample ends silent.
        double envelope = std::exp(-t * 2.2) * std::min(1.0, i / (rate * 0.002));
        out[i] = (high * 0.8 + filter.band * 0.3) * envelope * std::min(1.0, (length - i) / (rate * 0.05));
    }
    return out;
}

Signal synthNoiseSwell(double rate, double seconds) {
    const int length = static_cast<int>(rate * seconds);
    Signal out(static_cast<size_t>(length));
    Rng rng{0x5E11u};
    Svf filter;
    for (int i = 0; i < length; ++i) {
        // t runs from 0 to 1 across the whole sample, not in seconds. At 22050 Hz the 0.16 cap
        // holds the cutoff at about 3528 Hz, so the sweep stops rising once t passes about 0.765.
        double t = static_cast<double>(i) / length;
        // The band sweeps up across the sample; a ping-pong loop sweeps it back down.
        double f = svfCoefficient(600.0 + 5000.0 * t * t, rate);
        double high = 0;
        svfStep(filter, nextNoise(rng), f, 0.35, high);
        out[i] = filter.band;
    }
    return out;
}

// Each cycle is built from whole harmonics, so every cycle starts and ends at the same phase. The
// fractional cycle position t lets the amplitude change the timbre from cycle to cycle. Zero
// amplitudes skip the sine.
Signal synthHarmonicTone(int cycleLength, int cycles, const std::function<double(int, double)>& amplitude) {
    // The highest harmonic stays below half the sample rate: a 64-sample cycle gets 31 harmonics.
    const int harmonics = cycleLength / 2 - 1;
    Signal out(static_cast<size_t>(cycleLength * cycles));
    for (int c = 0; c < cycles; ++c)
        for (int j = 0; j < cycleLength; ++j) {
            double t = c + static_cast<double>(j) / cycleLength;
            double theta = 2 * pi * j / cycleLength;
            double v = 0;
            for (int k = 1; k <= harmonics; ++k) {
                double a = amplitude(k, t);
                if (a != 0) v += a * std::sin(k * theta);
            }
            out[static_cast<size_t>(c * cycleLength + j)] = v;
        }
    return out;
}

Signal synthLead(int cycleLength, int attackCycles, int loopCycles) {
    const int harmonics = cycleLength / 2 - 1;
    const int total = cycleLength * (attackCycles + loopCycles);
    const int loopStart = cycleLength * attackCycles;
    const int loopLength = cycleLength * loopCycles;
    Signal out(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) {
        double theta = 2 * pi * i / cycleLength;
        // loopPos stays 0 through the attack, so the pulse width there is 0.5.
        double loopPos = i < loopStart ? 0.0 : static_cast<double>(i - loopStart) / loopLength;
        // Pulse width: 0.5 at the attack, then a sweep 0.5 -> 0.18 -> 0.5 over the loop.
        double width = 0.5 - 0.32 * (0.5 - 0.5 * std::cos(2 * pi * loopPos));
        // The detuned saw makes exactly loopCycles + 1 turns over the loop span.
        double sawPhase = 2 * pi * (i - loopStart) * (loopCycles + 1.0) / loopLength;
        // Brightness falls from 2.5 at the first sample to 1.0 at the loop start and stays there.
        double brightness = i < loopStart ? 1.0 + 1.5 * (1.0 - static_cast<double>(i) / loopStart) : 1.0;
        double v = 0;
        for (int k = 1; k <= harmonics; ++k) {
            // At brightness 2 or more the exponent is -0.07, nearly flat. At 1.0 it is -0.42, so
            // upper partials fall off more once the attack ends.
            double rolloff = std::pow(static_cast<double>(k), -0.35 * (2.2 - std::min(brightness, 2.0)));
            // A pulse is the difference of two saws offset by the width in phase.
            double pulse = (std::sin(k * theta) - std::sin(k * (theta + 2 * pi * width))) / k;
            double saw = std::sin(k * sawPhase) / k;
            // With 31 harmonics, those above 21.7 (22 to 31) are halved.
            v += rolloff * (pulse * 0.8 + saw * 0.45) * (k > harmonics * 0.7 ? 0.5 : 1.0);
        }
        out[static_cast<size_t>(i)] = v;
    }
    return out;
}

// Each chord note is voiced as three detuned copies, each with harmonics at amplitude 1/k^1.6. The
// seeded generator makes the random start phases the same on every run.
Signal synthPad(double rate, double rootHz, const std::vector<int>& semitones, double seconds, uint32_t seed) {
    const int length = static_cast<int>(rate * seconds);
    Signal out(static_cast<size_t>(length), 0.0);
    Rng rng{seed};
    for (int interval : semitones) {
        double base = rootHz * std::exp2(interval / 12.0);
        for (double detune : {-0.006, 0.0, 0.0065}) {
            double f = base * (1.0 + detune);
            double phase0 = (nextNoise(rng) + 1.0) * pi;
            // For a root at 261.6 Hz and a rate near 22050 Hz, 0.42 × rate / f ≈ 35, so the
            // 12-harmonic cap applies.
            int harmonics = static_cast<int>(std::min(12.0, rate * 0.42 / f));
            for (int k = 1; k <= harmonics; ++k) {
                double amp = 1.0 / std::pow(k, 1.6);
                double w = 2 * pi * f * k / rate;
                // Scaling the start phase by k shifts the whole voice in time, keeping its
                // waveform shape.
                for (int i = 0; i < length; ++i) out[static_cast<size_t>(i)] += amp * std::sin(w * i + phase0 * k);
            }
        }
    }
    // A slow attack, so the first note of a chord swells in.
    for (int i = 0; i < length; ++i) out[static_cast<size_t>(i)] *= std::min(1.0, i / (rate * 0.12));
    return out;
}

}  // namespace songgen
