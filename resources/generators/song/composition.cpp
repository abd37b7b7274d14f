// The song: an original piece in A minor at 120 BPM, four rows to the beat and sixteen to
// the bar, whose sections follow the demo's scenes:
//   intro 0-10 s, build-up 10-39 s, break 39-41 s, main theme 41-70 s,
//   driving part 70-102 s, outro 102-116 s; then it goes on at the main theme.
// Each section lasts a whole number of rows at its tempo; the break and the outro's
// ritardando use other tempos so that the sections meet the scene changes.
#include "composition.h"

#include "instruments.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace songgen {

namespace {

constexpr int channelCount = 8;
enum Channel { kickChannel, snareChannel, hatChannel, bassChannel, arpChannel, padChannel, leadChannel, echoChannel };

constexpr int rowsPerBar = 16;
constexpr int rowsPerBeat = 4;
constexpr int songSpeed = 6;
constexpr int songBpm = 120;
constexpr int breakBpm = 118;                           // the break slows a little to land on 41 s
constexpr int ritardandoBpm[3] = {116, 110, 100};       // the outro's last three bars

// Effect numbers and parameters as the player reads them.
constexpr uint8_t arpeggioEffect = 0x0;
constexpr uint8_t sampleOffsetEffect = 0x9;
constexpr uint8_t volumeSlideEffect = 0xA;
constexpr uint8_t setVolumeEffect = 0xC;
constexpr uint8_t extendedEffect = 0xE;
constexpr uint8_t speedTempoEffect = 0xF;
constexpr uint8_t keyOffEffect = 0x14;
constexpr uint8_t patternLoopCommand = 0x60;       // E6x
constexpr uint8_t fineVolumeDownCommand = 0xB0;    // EBx

constexpr uint8_t minorArpeggio = 0x37;  // root, minor third, fifth
constexpr uint8_t majorArpeggio = 0x47;  // root, major third, fifth
constexpr uint8_t slideUpSlowly = 0x10;  // A10: +1 per later tick, +5 per row at speed 6
constexpr uint8_t slideUpFast = 0x20;    // A20: +10 per row

// Levels are set-volume parameters, 0..64; the mix levels of each section are given
// where the section is written.
constexpr uint8_t mediumHitVolume = 0x24;
constexpr uint8_t ghostHitVolume = 0x14;
constexpr uint8_t softBassVolume = 0x20;
constexpr uint8_t ghostOffset = 0x06;  // 9xx: starts 0x600 frames into the snare, in its tail

constexpr int drumNote = 49;  // C-4, where every drum sample is tuned

struct Chord {
    int root;  // pitch class, C = 0
    bool minor;
};
constexpr Chord chordAm{9, true}, chordF{5, false}, chordC{0, false}, chordG{7, false}, chordE{4, false},
    chordEm{4, true};

// The 1-based XM note of a pitch class in an octave (C-4 is 49).
int noteOf(int pitchClass, int octave) { return octave * 12 + pitchClass + 1; }

// Parses a note name such as "A4", "C#5" or "Bb3".
int parseNote(const std::string& name) {
    static const int pitchClasses[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument("bad note " + name);
    int pitch = pitchClasses[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') pitch += 1, ++i;
    else if (name[i] == 'b') pitch -= 1, ++i;
    return noteOf(0, std::atoi(name.c_str() + i)) + pitch;
}

// A cell that plays a note on an instrument.
Cell noteCell(int note, uint8_t instrument) {
    Cell c;
    c.note = static_cast<uint8_t>(note);
    c.instrument = instrument;
    return c;
}

// A cell with an effect only.
Cell effectCell(uint8_t effect, uint8_t param) {
    Cell c;
    c.effect = effect;
    c.param = param;
    return c;
}

// Puts an effect into a cell, keeping its note and instrument.
void setEffect(Cell& c, uint8_t effect, uint8_t param) {
    c.effect = effect;
    c.param = param;
}

// Writes a melody of "note/rows" tokens from `row`: "E5/6" plays E-5 for six rows,
// "r/2" releases the key and rests two rows, "_/4" holds four rows. A `volume` of 0 or
// more is set on every note with the set-volume effect. Returns the row after the melody.
int writeMelody(Pattern& p, int channel, int row, const std::string& text, uint8_t instrument, int volume = -1) {
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        size_t slash = token.find('/');
        std::string what = token.substr(0, slash);
        int rows = std::atoi(token.c_str() + slash + 1);
        if (what == "r") {
            cellAt(p, row, channel).note = keyOffNote;
        } else if (what != "_") {
            Cell& c = cellAt(p, row, channel);
            c = noteCell(parseNote(what), instrument);
            if (volume >= 0) setEffect(c, setVolumeEffect, static_cast<uint8_t>(volume));
        }
        row += rows;
    }
    return row;
}

// Copies the lead three rows later (a dotted eighth) onto the echo channel, quieter,
// letting each echo die away with fine volume slides.
void writeEcho(Pattern& p, int volume, int firstRow = 0, int lastRow = -1) {
    constexpr int delay = 3;
    constexpr uint8_t decayPerRow = 2;
    if (lastRow < 0) lastRow = p.rowCount - 1;
    bool sounding = false;
    for (int row = firstRow + delay; row <= lastRow; ++row) {
        const Cell& source = cellAt(p, row - delay, leadChannel);
        Cell& echo = cellAt(p, row, echoChannel);
        if (source.note == keyOffNote) {
            echo = Cell{};
            echo.note = keyOffNote;
            sounding = false;
        } else if (source.note != 0) {
            echo = noteCell(source.note, source.instrument);
            setEffect(echo, setVolumeEffect, static_cast<uint8_t>(volume));
            sounding = true;
        } else if (sounding && echo.effect == 0) {
            setEffect(echo, extendedEffect, fineVolumeDownCommand | decayPerRow);
        }
    }
}

// The hit that a letter of a drum line stands for on a channel whose own sound is `instrument`:
// X full, x medium, g ghost, q a ghost that starts inside the sample (sample offset),
// o open hat, c crash, k key off.
Cell drumHit(char letter, uint8_t instrument) {
    switch (letter) {
    case 'X': return noteCell(drumNote, instrument);
    case 'x': {
        Cell c = noteCell(drumNote, instrument);
        setEffect(c, setVolumeEffect, mediumHitVolume);
        return c;
    }
    case 'g': {
        Cell c = noteCell(drumNote, instrument);
        setEffect(c, setVolumeEffect, ghostHitVolume);
        return c;
    }
    case 'q': {
        Cell c = noteCell(drumNote, instrument);
        setEffect(c, sampleOffsetEffect, ghostOffset);
        return c;
    }
    case 'o': return noteCell(drumNote, openHatInstrument);
    case 'c': return noteCell(drumNote, crashInstrument);
    case 'k': {
        Cell c;
        c.note = keyOffNote;
        return c;
    }
    default: return Cell{};
    }
}

// Writes one bar of a drum line, one letter per row.
void drumBar(Pattern& p, int channel, int bar, const char* line, uint8_t instrument) {
    for (int i = 0; i < rowsPerBar && line[i]; ++i)
        if (line[i] != '.') cellAt(p, bar * rowsPerBar + i, channel) = drumHit(line[i], instrument);
}

// The bass note of a chord root: between A-1 and G#-2.
int bassRoot(const Chord& chord) { return noteOf(chord.root, chord.root >= 9 ? 1 : 2); }

// Writes one bar of bass, one letter per row: R root, O root an octave up, F fifth,
// r a softer root, k key off.
void bassBar(Pattern& p, int bar, const Chord& chord, const char* line) {
    for (int i = 0; i < rowsPerBar && line[i]; ++i) {
        Cell& c = cellAt(p, bar * rowsPerBar + i, bassChannel);
        int root = bassRoot(chord);
        switch (line[i]) {
        case 'R': c = noteCell(root, bassInstrument); break;
        case 'O': c = noteCell(root + 12, bassInstrument); break;
        case 'F': c = noteCell(root + 7, bassInstrument); break;
        case 'r':
            c = noteCell(root, bassInstrument);
            setEffect(c, setVolumeEffect, softBassVolume);
            break;
        case 'k': c = Cell{}, c.note = keyOffNote; break;
        default: break;
        }
    }
}

// Writes one bar of chip arpeggio, one letter per row: N starts the chord's arpeggio,
// - keeps it running, k releases it. `volume` below 0 keeps the instrument's own.
void arpBar(Pattern& p, int bar, const Chord& chord, const char* line, int volume = -1) {
    const uint8_t shape = chord.minor ? minorArpeggio : majorArpeggio;
    const int root = noteOf(chord.root, 4);
    for (int i = 0; i < rowsPerBar && line[i]; ++i) {
        Cell& c = cellAt(p, bar * rowsPerBar + i, arpChannel);
        if (line[i] == 'N') {
            c = noteCell(root, arpInstrument);
            // The first row plays the plain root; the arpeggio takes over from the next.
            setEffect(c, volume >= 0 ? setVolumeEffect : arpeggioEffect,
                      volume >= 0 ? static_cast<uint8_t>(volume) : shape);
        } else if (line[i] == '-') {
            c = effectCell(arpeggioEffect, shape);
        } else if (line[i] == 'k') {
            c = Cell{};
            c.note = keyOffNote;
        }
    }
}

// Starts a chord on the pad at a row; `volume` below 0 keeps the instrument's own.
void padChord(Pattern& p, int row, const Chord& chord, int volume = -1) {
    int octave = chord.root >= 5 ? 3 : 4;  // keeps the root between F-3 and E-4
    Cell& c = cellAt(p, row, padChannel);
    c = noteCell(noteOf(chord.root, octave), chord.minor ? padMinorInstrument : padMajorInstrument);
    if (volume >= 0) setEffect(c, setVolumeEffect, static_cast<uint8_t>(volume));
}

// Makes the pad pump with the beat over a span of rows: it ducks on every beat and swells
// back up by volume slides before the next.
void pumpPad(Pattern& p, int firstRow, int rows) {
    constexpr uint8_t duckedVolume = 0x10;
    for (int row = firstRow; row < firstRow + rows; ++row) {
        Cell& c = cellAt(p, row, padChannel);
        if (row % rowsPerBeat == 0) setEffect(c, setVolumeEffect, duckedVolume);
        else setEffect(c, volumeSlideEffect, slideUpFast);
    }
}

// Starts one chord on the pad at each bar.
void padBars(Pattern& p, const Chord* chords, int bars, int volume = -1) {
    for (int bar = 0; bar < bars; ++bar) padChord(p, bar * rowsPerBar, chords[bar], volume);
}

// ---- The sections ----

// The opening picture: a pad from silence, a distant call of the theme, a swell into the
// picture's rush at six seconds, and then a soft beat.
Pattern introPattern() {
    static const Chord chords[5] = {chordAm, chordAm, chordF, chordG, chordE};
    Pattern p = makePattern(5 * rowsPerBar, channelCount);
    // The pad fades in from silence over the first three seconds.
    padChord(p, 0, chords[0], 0);
    for (int row = 3; row <= 24; row += 3) setEffect(cellAt(p, row, padChannel), volumeSlideEffect, slideUpSlowly);
    for (int bar = 2; bar < 5; ++bar) padChord(p, bar * rowsPerBar, chords[bar]);
    // A noise swell rises towards the picture's rush at six seconds, where the beat starts.
    // The swell plays on the arpeggio's channel, free until the last intro bar.
    cellAt(p, 24, arpChannel) = noteCell(drumNote, swellInstrument);
    setEffect(cellAt(p, 24, arpChannel), setVolumeEffect, 0x04);
    for (int row = 26; row < 48; row += 2) setEffect(cellAt(p, row, arpChannel), volumeSlideEffect, slideUpSlowly);
    setEffect(cellAt(p, 48, arpChannel), keyOffEffect, 0);
    // A distant call of the main theme's opening, answered by its echo.
    writeMelody(p, leadChannel, rowsPerBar, "E5/6 D5/2 C5/4 D5/2 E5/2  F5/4 E5/2 C5/2 A4/6 r/2", leadInstrument, 0x14);
    writeEcho(p, 0x0C, rowsPerBar, 3 * rowsPerBar + 2);
    drumBar(p, kickChannel, 3, "X...x...x...x...", kickInstrument);
    drumBar(p, kickChannel, 4, "x...x...x...x.x.", kickInstrument);
    drumBar(p, hatChannel, 3, "c.x...x...x...x.", closedHatInstrument);
    drumBar(p, hatChannel, 4, "..x...x...x...o.", closedHatInstrument);
    drumBar(p, snareChannel, 4, "........g.g.xxXX", snareInstrument);
    bassBar(p, 3, chords[3], "r.......r...r.r.");
    bassBar(p, 4, chords[4], "r.r.r.r.r.r.R.R.");
    arpBar(p, 4, chords[4], "N-------------k.", 0x12);
    return p;
}

const Chord progression[4] = {chordAm, chordF, chordC, chordG};

const char* mainMelody[3] = {
    "E5/6 D5/2 C5/4 D5/2 E5/2  F5/4 E5/2 C5/2 A4/6 r/2  G5/6 F5/2 E5/4 D5/2 C5/2  D5/4 B4/4 G4/6 r/2",
    "E5/6 D5/2 C5/4 D5/2 E5/2  F5/4 A5/4 G5/2 F5/2 E5/4  E5/6 G5/2 C6/4 B5/2 G5/2  D5/8 B4/2 D5/2 G5/4",
    "A5/6 G5/2 F5/4 E5/2 F5/2  G5/6 F5/2 D5/4 B4/2 D5/2  E5/6 G5/2 B5/4 A5/2 G5/2  A5/12 r/4",
};

// The build-up in three stages, each four bars and a little fuller than the one before.
Pattern buildPattern(int stage) {
    Pattern p = makePattern(4 * rowsPerBar, channelCount);
    padBars(p, progression, 4, 0x1C);
    for (int bar = 0; bar < 4; ++bar) {
        const char* kick = stage == 1 ? "X...x...X...x..." : bar == 3 ? "X...X...X...X.X." : "X...X...X...X...";
        drumBar(p, kickChannel, bar, kick, kickInstrument);
        const char* hats = stage == 1 ? "..g...g...g...g." : stage == 2 ? "..x...x...x...x." : "xgXgxgXgxgXgxgog";
        drumBar(p, hatChannel, bar, hats, closedHatInstrument);
        if (stage >= 2)
            drumBar(p, snareChannel, bar, stage == 2 ? "....x.......x..." : "....X.......X...", snareInstrument);
        bassBar(p, bar, progression[bar], stage == 1 ? "r...r...r...r..." : "R.R.O.R.R.R.O.R.");
        if (stage >= 2) arpBar(p, bar, progression[bar], "N-----k.N-----k.", stage == 2 ? 0x12 : 0x18);
    }
    cellAt(p, 0, hatChannel) = drumHit('c', crashInstrument);
    if (stage == 3) {
        // A quiet first hearing of the main theme's melody.
        writeMelody(p, leadChannel, 0, mainMelody[0], leadInstrument, 0x1C);
        writeEcho(p, 0x10);
    }
    return p;
}

// The last two bars of the build-up and of the main theme, before the fill.
Pattern approachPattern(bool withLeadTheme) {
    static const Chord chords[2] = {chordF, chordG};
    Pattern p = makePattern(2 * rowsPerBar, channelCount);
    drumBar(p, kickChannel, 0, "X...X...X...X...", kickInstrument);
    drumBar(p, kickChannel, 1, "X...X...X...X.X.", kickInstrument);
    drumBar(p, snareChannel, 0, "....X.......X..x", snareInstrument);
    drumBar(p, snareChannel, 1, "....X...x.x.X.x.", snareInstrument);
    drumBar(p, hatChannel, 0, "xgXgxgXgxgXgxgXg", closedHatInstrument);
    drumBar(p, hatChannel, 1, "xgXgxgXgxgXgxgog", closedHatInstrument);
    for (int bar = 0; bar < 2; ++bar) {
        bassBar(p, bar, chords[bar], "R.R.O.R.R.R.O.R.");
        arpBar(p, bar, chords[bar], "N-----k.N-----k.", 0x18);
        padChord(p, bar * rowsPerBar, chords[bar], 0x1C);
    }
    if (withLeadTheme)
        writeMelody(p, leadChannel, 0, "C5/4 F5/4 A5/4 G5/4  B5/4 D6/2 B5/2 G5/6 r/2", leadInstrument);
    else
        writeMelody(p, leadChannel, 0, "A4/4 C5/4 F5/4 A5/4  B4/4 D5/4 G5/4 B5/2 r/2", leadInstrument, 0x20);
    writeEcho(p, withLeadTheme ? 0x14 : 0x10);
    // The fill's snare roll starts quietly from here.
    Cell& snare = cellAt(p, 2 * rowsPerBar - 1, snareChannel);
    snare = noteCell(drumNote, snareInstrument);
    setEffect(snare, setVolumeEffect, 0x10);
    return p;
}

// A half-bar fill on the dominant: two rows that the pattern loop plays four times, with
// the kick on eighths and a snare roll that swells by volume slides (its notes carry no
// instrument, so the volume carries over from pass to pass). The loop starts at row 0:
// a loop that starts further down would, in some other players, make the next pattern
// start at that row too.
Pattern fillPattern() {
    Pattern p = makePattern(2, channelCount);
    for (int row = 0; row < 2; ++row) {
        Cell& snare = cellAt(p, row, snareChannel);
        snare.note = drumNote;
        setEffect(snare, volumeSlideEffect, slideUpFast);
    }
    cellAt(p, 0, kickChannel) = noteCell(drumNote, kickInstrument);
    setEffect(cellAt(p, 0, kickChannel), extendedEffect, patternLoopCommand);
    setEffect(cellAt(p, 1, kickChannel), extendedEffect, patternLoopCommand | 3);
    cellAt(p, 0, bassChannel) = noteCell(bassRoot(chordE), bassInstrument);
    cellAt(p, 0, hatChannel) = drumHit('x', closedHatInstrument);
    cellAt(p, 0, arpChannel) = noteCell(noteOf(chordE.root, 4), arpInstrument);
    cellAt(p, 1, arpChannel) = effectCell(arpeggioEffect, majorArpeggio);
    cellAt(p, 0, padChannel) = noteCell(noteOf(chordE.root, 4), padMajorInstrument);
    setEffect(cellAt(p, 0, padChannel), setVolumeEffect, 0x1C);
    cellAt(p, 0, leadChannel).note = keyOffNote;
    cellAt(p, 0, echoChannel).note = keyOffNote;
    return p;
}

// The grey fade: a held dominant chord, a slower tempo and a swell into the main theme.
Pattern breakPattern() {
    Pattern p = makePattern(rowsPerBar, channelCount);
    cellAt(p, 0, kickChannel) = noteCell(drumNote, kickInstrument);
    setEffect(cellAt(p, 0, kickChannel), speedTempoEffect, breakBpm);
    cellAt(p, 0, hatChannel) = drumHit('c', crashInstrument);
    padChord(p, 0, chordE);
    cellAt(p, 0, bassChannel) = noteCell(bassRoot(chordE), bassInstrument);
    setEffect(cellAt(p, 8, bassChannel), keyOffEffect, 0);
    cellAt(p, 0, arpChannel).note = keyOffNote;
    cellAt(p, 0, leadChannel).note = keyOffNote;
    cellAt(p, 0, echoChannel).note = keyOffNote;
    cellAt(p, 4, arpChannel) = noteCell(drumNote, swellInstrument);
    setEffect(cellAt(p, 4, arpChannel), setVolumeEffect, 0x08);
    for (int row = 5; row < 16; ++row) setEffect(cellAt(p, row, arpChannel), volumeSlideEffect, slideUpSlowly);
    drumBar(p, snareChannel, 0, "........q...gxxX", snareInstrument);
    return p;
}

// The main theme in three four-bar parts: the melody, then its answer, then its climb.
Pattern mainPattern(int part) {
    static const Chord third[4] = {chordF, chordG, chordEm, chordAm};
    static const char* snareFills[3] = {"....X.......X.g.", "....X.......XgxX", "....X...g...XxXX"};
    const Chord* chords = part == 2 ? third : progression;
    Pattern p = makePattern(4 * rowsPerBar, channelCount);
    padBars(p, chords, 4, 0x1C);
    for (int bar = 0; bar < 4; ++bar) {
        drumBar(p, kickChannel, bar, bar == 3 ? "X...X...X...X.X." : "X...X...X...X...", kickInstrument);
        drumBar(p, snareChannel, bar, bar == 3 ? snareFills[part] : "....X.......X...", snareInstrument);
        drumBar(p, hatChannel, bar, part == 0 ? "x.X.x.X.x.X.x.o." : "xgXgxgXgxgXgxgog", closedHatInstrument);
        bassBar(p, bar, chords[bar], part == 2 ? "R.O.R.O.R.O.R.O." : "R.R.O.R.R.R.O.R.");
        arpBar(p, bar, chords[bar], part == 0 ? "N-----k.N-----k." : "N---------------", 0x16);
    }
    cellAt(p, 0, hatChannel) = drumHit('c', crashInstrument);
    if (part == 0) setEffect(cellAt(p, 0, kickChannel), speedTempoEffect, songBpm);
    writeMelody(p, leadChannel, 0, mainMelody[part], leadInstrument);
    writeEcho(p, 0x14);
    return p;
}

const char* driveMelody[4] = {
    "A5/6 G5/2 E5/4 G5/2 A5/2  B5/6 A5/2 G5/4 D5/2 G5/2  C6/6 A5/2 F5/4 A5/2 C6/2  B5/6 G#5/2 E5/4 r/4",
    "A5/6 G5/2 E5/4 G5/2 A5/2  B5/6 A5/2 G5/4 D5/2 G5/2  C6/6 A5/2 F5/4 A5/2 C6/2  B5/4 C6/2 B5/2 G#5/4 E5/4",
    "A5/4 C6/4 F6/4 E6/4  D6/6 B5/2 G5/4 B5/2 D6/2  E6/6 D6/2 C6/4 B5/2 C6/2  A5/12 r/4",
    "A5/6 G5/2 F5/4 E5/2 F5/2  G5/6 F5/2 D5/4 B4/2 D5/2  E5/4 G#5/4 B5/4 E6/4  E6/8 r/8",
};

// The driving part, over the checker zoom: rolling bass, open hats, running arpeggios,
// a pumping pad, offset ghost snares and the melody an octave up; the last bar is a drum fill.
Pattern drivePattern(int part) {
    static const Chord andalusian[4] = {chordAm, chordG, chordF, chordE};
    static const Chord climax[4] = {chordF, chordG, chordAm, chordAm};
    static const Chord turn[4] = {chordF, chordG, chordE, chordE};
    const Chord* chords = part < 2 ? andalusian : part == 2 ? climax : turn;
    Pattern p = makePattern(4 * rowsPerBar, channelCount);
    padBars(p, chords, 4);
    pumpPad(p, 0, 4 * rowsPerBar);
    for (int bar = 0; bar < 4; ++bar) {
        bool lastFill = part == 3 && bar == 3;
        drumBar(p, kickChannel, bar, lastFill ? "X..XX..XX.X.XXXX" : bar == 3 ? "X...X...X..xX.x." : "X...X...X...X...",
                kickInstrument);
        drumBar(p, snareChannel, bar, lastFill ? "q.q.X.q.XqXqXXXX" : "....X..q....X.q.", snareInstrument);
        drumBar(p, hatChannel, bar, "xgogxgogxgogxgXg", closedHatInstrument);
        bassBar(p, bar, chords[bar], "R.ROR.ROR.ROR.RO");
        arpBar(p, bar, chords[bar], "N---------------");
    }
    cellAt(p, 0, hatChannel) = drumHit('c', crashInstrument);
    writeMelody(p, leadChannel, 0, driveMelody[part], leadInstrument, 0x30);
    writeEcho(p, 0x1C);
    return p;
}

// The credits: the theme once more, softer, over a thinning beat.
Pattern outroPattern() {
    Pattern p = makePattern(4 * rowsPerBar, channelCount);
    padBars(p, progression, 4);
    for (int bar = 0; bar < 4; ++bar) {
        drumBar(p, kickChannel, bar, bar < 2 ? "X...X...X...X..." : "X.......X.......", kickInstrument);
        drumBar(p, snareChannel, bar, bar < 2 ? "....x.......x..." : "........x.......", snareInstrument);
        drumBar(p, hatChannel, bar, "..x...x...x...x.", closedHatInstrument);
        bassBar(p, bar, progression[bar], "R.......O.......");
    }
    cellAt(p, 0, hatChannel) = drumHit('c', crashInstrument);
    cellAt(p, 0, arpChannel).note = keyOffNote;
    writeMelody(p, leadChannel, 0,
                "E5/6 D5/2 C5/4 D5/2 E5/2  F5/4 E5/2 C5/2 A4/8  G5/6 F5/2 E5/4 D5/2 C5/2  D5/4 B4/4 G4/8",
                leadInstrument, 0x24);
    writeEcho(p, 0x12);
    return p;
}

// The last three bars, slowing down, on a chord that dies away.
Pattern finalPattern() {
    static const Chord chords[3] = {chordF, chordG, chordAm};
    Pattern p = makePattern(3 * rowsPerBar, channelCount);
    padBars(p, chords, 3);
    for (int bar = 0; bar < 3; ++bar) {
        cellAt(p, bar * rowsPerBar, bassChannel) = noteCell(bassRoot(chords[bar]), bassInstrument);
        setEffect(cellAt(p, bar * rowsPerBar, kickChannel), speedTempoEffect, ritardandoBpm[bar]);
    }
    cellAt(p, 0, kickChannel).note = drumNote;
    cellAt(p, 0, kickChannel).instrument = kickInstrument;
    cellAt(p, 0, hatChannel) = drumHit('c', crashInstrument);
    cellAt(p, 2 * rowsPerBar, hatChannel) = drumHit('c', crashInstrument);
    writeMelody(p, leadChannel, 0, "C5/6 B4/2 A4/8  B4/6 C5/2 D5/8  E5/4 C5/4 A4/8", leadInstrument, 0x24);
    writeEcho(p, 0x12);
    // Everything fades out over the last bar.
    for (int row = 2 * rowsPerBar + 1; row < 3 * rowsPerBar; ++row) {
        setEffect(cellAt(p, row, padChannel), extendedEffect, fineVolumeDownCommand | 3);
        if (row > 2 * rowsPerBar + 8) setEffect(cellAt(p, row, leadChannel), extendedEffect, fineVolumeDownCommand | 3);
    }
    setEffect(cellAt(p, 3 * rowsPerBar - 4, bassChannel), keyOffEffect, 0);
    return p;
}

}  // namespace

Song composeSong() {
    Song song;
    song.name = "VortabLAZE";
    song.channelCount = channelCount;
    song.defaultSpeed = songSpeed;
    song.defaultBpm = songBpm;
    song.instruments = makeInstruments();

    song.patterns.push_back(introPattern());   // 0: 0-10 s
    song.patterns.push_back(buildPattern(1));  // 1: 10-39 s
    song.patterns.push_back(buildPattern(2));  // 2
    song.patterns.push_back(buildPattern(3));  // 3
    song.patterns.push_back(approachPattern(false));  // 4
    song.patterns.push_back(fillPattern());    // 5, played after both approaches
    song.patterns.push_back(breakPattern());   // 6: 39-41 s
    song.patterns.push_back(mainPattern(0));   // 7: 41-70 s
    song.patterns.push_back(mainPattern(1));   // 8
    song.patterns.push_back(mainPattern(2));   // 9
    song.patterns.push_back(approachPattern(true));  // 10
    for (int part = 0; part < 4; ++part) song.patterns.push_back(drivePattern(part));  // 11-14: 70-102 s
    song.patterns.push_back(outroPattern());   // 15: 102-116 s
    song.patterns.push_back(finalPattern());   // 16
    song.orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 11, 12, 13, 14, 15, 16};
    song.restartPosition = 7;  // the main theme, which starts on the chord the outro ends on
    return song;
}

}  // namespace songgen
