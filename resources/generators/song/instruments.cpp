// Synthesises the song's instruments and sets their tuning, loops and default volumes.
#include "instruments.h"

#include "synth.h"

#include <cmath>

namespace songgen {

namespace {

constexpr int noteC2 = 25;  // 1-based XM note numbers
constexpr int noteC4 = 49;
constexpr int noteC5 = 61;
constexpr double hzC2 = 65.40639132514966;
constexpr double hzC4 = 261.6255653005986;
constexpr double hzC5 = 523.2511306011972;
// Panning is mild: the hats lean right, the arpeggio and crash left, the rest is centred.
constexpr uint8_t centrePanning = 128;
constexpr uint8_t hatPanning = 160;
constexpr uint8_t arpPanning = 100;
constexpr uint8_t crashPanning = 108;
constexpr double drumRate = 22050.0;   // drums play at C-4 at about this rate
constexpr double cymbalRate = 33075.0;

// An instrument of one sample, tuned, at a default volume and panning.
Instrument makeInstrument(const char* name, int bits, Tuning tuning, std::vector<int16_t> pcm, uint8_t volume,
                          uint8_t panning = centrePanning) {
    Instrument ins;
    ins.name = name;
    ins.sample.name = name;
    ins.sample.bits = bits;
    ins.sample.pcm = std::move(pcm);
    ins.sample.relativeNote = tuning.relativeNote;
    ins.sample.finetune = tuning.finetune;
    ins.sample.volume = volume;
    ins.sample.panning = panning;
    return ins;
}

// Loops the instrument's sample over a span given in samples.
void setLoop(Instrument& ins, LoopType type, size_t start, size_t length) {
    ins.sample.loop = type;
    ins.sample.loopStart = static_cast<uint32_t>(start);
    ins.sample.loopLength = static_cast<uint32_t>(length);
}

// A saw bass whose brightness closes like a filter over its first cycles, then holds
// steady over two looped cycles.
Instrument makeBass() {
    constexpr int cycle = 256;
    constexpr int attackCycles = 22;
    constexpr int loopCycles = 2;
    Tuning tuning = tuneFor(cycle * hzC2, noteC2);
    Signal tone = synthHarmonicTone(cycle, attackCycles + loopCycles, [](int k, double t) {
        double cutoff = 3.5 + 26.0 * std::exp(-std::min(t, double(attackCycles)) / 4.5);
        double lowpass = 1.0 / (1.0 + std::pow(k / cutoff, 4.0));
        double sub = k == 1 ? 1.4 : 1.0;
        return sub * lowpass / k;
    });
    Instrument ins = makeInstrument("bass", 16, tuning, toPcm(tone, 0.9), 48);
    setLoop(ins, LoopType::forward, cycle * attackCycles, cycle * loopCycles);
    return ins;
}

// A single looped cycle of a narrow band-limited pulse: the chip sound for arpeggios.
Instrument makeArp() {
    constexpr int cycle = 64;
    constexpr double width = 0.25;
    Tuning tuning = tuneFor(cycle * hzC5, noteC5);
    Signal tone = synthHarmonicTone(cycle, 1, [](int k, double) {
        return std::sin(k * 3.14159265358979323846 * width) / k;
    });
    Instrument ins = makeInstrument("chip arp", 8, tuning, toPcm(tone, 0.85), 30, arpPanning);
    setLoop(ins, LoopType::forward, 0, cycle);
    return ins;
}

// A chord pad; its sustain is a ping-pong loop, which keeps every partial's pitch.
Instrument makePad(const char* name, const std::vector<int>& chord, uint32_t seed) {
    constexpr double seconds = 1.6;
    constexpr double loopFrom = 0.4;
    Tuning tuning = tuneFor(drumRate, noteC4);
    // Rendered at the rate that C-4 plays it, so the root sounds as C-4.
    Signal pad = synthPad(tuning.rate, hzC4, chord, seconds, seed);
    Instrument ins = makeInstrument(name, 16, tuning, toPcm(pad, 0.7), 40);
    size_t start = static_cast<size_t>(tuning.rate * loopFrom);
    setLoop(ins, LoopType::pingPong, start, pad.size() - start);
    return ins;
}

// The lead: a bright attack, then a seamless loop of a sweeping pulse and a detuned saw.
Instrument makeLead() {
    constexpr int cycle = 64;
    constexpr int attackCycles = 24;
    constexpr int loopCycles = 128;
    Tuning tuning = tuneFor(cycle * hzC5, noteC5);
    Instrument ins = makeInstrument("lead", 16, tuning, toPcm(synthLead(cycle, attackCycles, loopCycles), 0.85), 44);
    setLoop(ins, LoopType::forward, cycle * attackCycles, cycle * loopCycles);
    return ins;
}

}  // namespace

std::vector<Instrument> makeInstruments() {
    std::vector<Instrument> list;
    Tuning drums = tuneFor(drumRate, noteC4);
    Tuning cymbals = tuneFor(cymbalRate, noteC4);
    list.push_back(makeInstrument("kick", 16, drums, toPcm(synthKick(drums.rate), 0.95), 64));
    list.push_back(makeInstrument("snare", 8, drums, toPcm(synthSnare(drums.rate), 0.95), 50));
    list.push_back(makeInstrument("closed hat", 8, cymbals, toPcm(synthHat(cymbals.rate, 0.03, 0x4A7u), 0.8), 36, hatPanning));
    list.push_back(makeInstrument("open hat", 8, cymbals, toPcm(synthHat(cymbals.rate, 0.14, 0x0BE7u), 0.8), 30, hatPanning));
    list.push_back(makeInstrument("crash", 8, cymbals, toPcm(synthCrash(cymbals.rate), 0.85), 36, crashPanning));
    list.push_back(makeBass());
    list.push_back(makeArp());
    list.push_back(makePad("pad minor", {0, 3, 7, 12}, 0xA11u));
    list.push_back(makePad("pad major", {0, 4, 7, 12}, 0xB22u));
    list.push_back(makeLead());
    Instrument swell = makeInstrument("swell", 8, drums, toPcm(synthNoiseSwell(drums.rate, 2.0), 0.8), 36);
    setLoop(swell, LoopType::pingPong, static_cast<size_t>(drums.rate * 0.1),
            swell.sample.pcm.size() - static_cast<size_t>(drums.rate * 0.1));
    list.push_back(swell);
    return list;
}

}  // namespace songgen
