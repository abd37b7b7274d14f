// Effects: first-tick and later-tick behaviour of each one the player runs.
#include "music/effects.h"
#include "tests/music/play_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Effects = PlayFixture;

// Volume after each tick of a row, for a row of effects after a note.
struct VolumeCase {
    const char* name;
    std::vector<BuiltCell> rows;      // rows 1.. after a note row at volume 64
    std::vector<int32_t> volumes;  // channel volume after each tick from row 1 on
};

class VolumeEffects : public PlayFixture, public testing::WithParamInterface<VolumeCase> {};

// Speed 3 gives each row three ticks, so tick(3) plays the note row, whose C20 sets volume 32, and
// entry t is tick t % 3 of row 1 + t / 3. A20 leaves tick 0 alone and then steps: 32, 34, 36.
TEST_P(VolumeEffects, ChangeTheVolumeTickByTick)
{
    const VolumeCase& c = GetParam();
    SongBuild spec = oneChannelSong();
    spec.speed = 3;
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x0C, 0x20};
    for (size_t r = 0; r < c.rows.size(); ++r)
        cellAt(spec.patterns[0], 1, int(r) + 1, 0) = c.rows[r];
    start(spec);
    tick(3);
    for (size_t t = 0; t < c.volumes.size(); ++t) {
        tick();
        EXPECT_EQ(channel(0).volume, c.volumes[t]) << "tick " << t;
    }
}

// Only an effect, so the note from row 0 keeps playing under it.
BuiltCell fx(uint8_t effect, uint8_t param)
{
    return BuiltCell{0, 0, 0, effect, param};
}

// Case names become test names. The cases show these rules: the up nibble wins when both are set
// (A1F climbs), slides clamp to 0 and 64, a set 127 lasts until a slide clamps it, fine slides act
// once on tick 0, and a zero parameter reuses the stored step or does nothing when none is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeEffects,
    testing::Values(
        VolumeCase{"SlideUpTwoThenMemory", {fx(0xA, 0x20), fx(0xA, 0x00)}, {32, 34, 36, 36, 38, 40}},
        VolumeCase{"SlideDownStopsAtZero", {fx(0xA, 0x0F), fx(0xA, 0x00), fx(0xA, 0x00)}, {32, 17, 2, 2, 0, 0}},
        VolumeCase{"BothNibblesSlideUpOnly", {fx(0xA, 0x1F)}, {32, 33, 34}},
        VolumeCase{"SlideUpStopsAt64", {fx(0xC, 60), fx(0xA, 0x30)}, {60, 60, 60, 60, 63, 64}},
        VolumeCase{"SetVolumeAbove64IsKeptUntilASlide", {fx(0xC, 0x7F), fx(0xA, 0x10)}, {127, 127, 127, 127, 64, 64}},
        VolumeCase{"FineSlideDownAndItsMemory", {fx(0xE, 0xB5), fx(0xE, 0xB0)}, {27, 27, 27, 22, 22, 22}},
        VolumeCase{"FineSlideDownWithEmptyMemory", {fx(0xE, 0xB0)}, {32, 32, 32}},
        VolumeCase{"FineSlideUpMirrorsDown", {fx(0xE, 0xA7), fx(0xE, 0xA0), fx(0xC, 60), fx(0xE, 0xA9)},
                   {39, 39, 39, 46, 46, 46, 60, 60, 60, 64, 64, 64}}),
    [](const testing::TestParamInfo<VolumeCase>& testCase) { return std::string(testCase.param.name); });

// At speed six a slide moves on ticks 1 to 5 only, so A10 takes 32 to 37 and A01 brings it back.
TEST_F(Effects, VolumeSlideOverSpeedSixMovesFiveSteps)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x0C, 0x20};
    cellAt(spec.patterns[0], 1, 1, 0) = fx(0xA, 0x10);
    cellAt(spec.patterns[0], 1, 2, 0) = fx(0xA, 0x01);
    start(spec);
    tick(12);
    EXPECT_EQ(channel(0).volume, 0x20 + 5);
    tick(6);
    EXPECT_EQ(channel(0).volume, 0x20);
}

// Once the voice volume is poked to 3, tick 1 of an A00 with empty memory still flags exactly
// UpdateVolume and rewrites the voice volume.
TEST_F(Effects, VolumeSlideWithEmptyMemoryStillRefreshesTheVolume)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x0A, 0x00};
    start(spec);
    tick();
    voice(0).volume = 3;
    tick();
    EXPECT_EQ(channel(0).updateFlags, UpdateVolume);
    EXPECT_EQ(voice(0).volume, 127);
}

// 0x47 cycles 0, 4, 7 semitones, one tick each, from tick 0. Linear periods (flags 1) use 64 units
// per semitone. Amiga periods use the table difference from note 48, which is cell note 49 counted
// from 0.
TEST_F(Effects, ArpeggioCyclesBaseAndTwoOffsets)
{
    for (uint16_t flags : {1, 0}) {
        SCOPED_TRACE(flags);
        SongBuild spec = oneChannelSong();
        spec.flags = flags;
        cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x00, 0x47};
        start(spec);
        const int semitones[6] = {0, 4, 7, 0, 4, 7};
        for (int t = 0; t < 6; ++t) {
            tick();
            const int32_t expected =
                flags ? 64 * semitones[t] : amigaPeriod(48 + semitones[t], 0) - amigaPeriod(48, 0);
            EXPECT_EQ(channel(0).periodDelta, expected) << "tick " << t;
            EXPECT_TRUE(channel(0).updateFlags & UpdateFrequency);
        }
        // Frees this pass's song before the next pass starts its own.
        freeModule(song);
        song = nullptr;
    }
}

// 9xx offsets by param * 256 frames. Without a note it only stores 0x500 in startOffset. Both the
// next plain note and a 900 start from there.
TEST_F(Effects, SampleOffsetStartsTheNoteInsideTheSample)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x09, 0x03};
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{0, 0, 0, 0x09, 0x05};  // no note: waits
    cellAt(spec.patterns[0], 1, 2, 0) = BuiltCell{49, 1, 0, 0, 0};
    cellAt(spec.patterns[0], 1, 3, 0) = BuiltCell{49, 1, 0, 0x09, 0x00};  // memory: 5
    start(spec);
    tick();
    EXPECT_EQ(voice(0).position, 0x300u);
    EXPECT_EQ(voice(0).startOffset, 0u);
    tick(5);
    tick(6);
    EXPECT_EQ(voice(0).startOffset, 0x500u);
    tick(6);
    EXPECT_EQ(voice(0).position, 0x500u);
    tick(6);
    EXPECT_EQ(voice(0).position, 0x500u);
}

// 2048 frames lies past the 2000-frame loop, so the running voice is rewound to 0; setting
// position to 900 first makes this visible. Note 61 is 12 semitones above 49, hence 4608 - 12 *
// 64.
TEST_F(Effects, SampleOffsetBeyondTheLoopEndRewindsInsteadOfStarting)
{
    SongBuild spec = oneChannelSong();  // a 2000-frame loop
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{61, 1, 0, 0x09, 0x08};  // 2048 frames
    start(spec);
    tick(6);
    MixChannel* playing = channel(0).voice;
    playing->position = 900;
    tick();
    EXPECT_EQ(channel(0).voice, playing);  // no new note, no hand-over
    EXPECT_EQ(playing->position, 0u);
    EXPECT_EQ(channel(0).period, 4608 - 12 * 64);  // the running sample takes the new pitch
}

// Speed 1 makes each tick a row. E62 jumps back to row 8 twice, giving 8 + 15 + 3 ticks, and
// loopCount returns to 0.
TEST_F(Effects, PatternLoopRepeatsRows)
{
    SongBuild spec = oneChannelSong(16);
    spec.speed = 1;
    cellAt(spec.patterns[0], 1, 8, 0) = fx(0xE, 0x60);
    cellAt(spec.patterns[0], 1, 12, 0) = fx(0xE, 0x62);
    start(spec);
    std::vector<int32_t> rows;
    for (int i = 0; i < 8 + 15 + 3; ++i) {
        tick();
        rows.push_back(song->row);
    }
    std::vector<int32_t> expected;
    for (int r = 0; r < 8; ++r)
        expected.push_back(r);
    for (int pass = 0; pass < 3; ++pass)
        for (int r = 8; r <= 12; ++r)
            expected.push_back(r);
    for (int r = 13; r < 16; ++r)
        expected.push_back(r);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(channel(0).loopCount, 0);
}

// Both E61 fire on row 2. The jump goes to channel 1's mark, row 1, not to channel 0's row 0.
TEST_F(Effects, HighestChannelsLoopRowWins)
{
    SongBuild spec = oneChannelSong(4);
    spec.channels = 2;
    spec.speed = 1;
    spec.songLength = 2;
    spec.orders = {0, 0};
    cellAt(spec.patterns[0], 2, 0, 0) = fx(0xE, 0x60);
    cellAt(spec.patterns[0], 2, 1, 1) = fx(0xE, 0x60);
    cellAt(spec.patterns[0], 2, 2, 0) = fx(0xE, 0x61);
    cellAt(spec.patterns[0], 2, 2, 1) = fx(0xE, 0x61);
    start(spec);
    tick(3);
    tick();
    EXPECT_EQ(song->row, 1);  // channel 1's loop row
}

// F00 leaves speed 0, and the next tick reads row 1 at once. A parameter of 0x20 or more sets the
// tempo (32 bpm gives 3445 samples per tick); a smaller one sets the speed.
TEST_F(Effects, SpeedAndTempo)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = fx(0xF, 0x00);
    cellAt(spec.patterns[0], 1, 1, 0) = fx(0xF, 0x20);
    cellAt(spec.patterns[0], 1, 2, 0) = fx(0xF, 0x1F);
    start(spec);
    tick();
    EXPECT_EQ(song->speed, 0);
    EXPECT_EQ(song->tick, 0);
    tick();
    EXPECT_EQ(song->bpm, 32);
    EXPECT_EQ(song->samplesPerTick, 3445);
    tick();
    EXPECT_EQ(song->speed, 31);
}

// Key off acts on tick 0 whatever its param.
TEST_F(Effects, KeyOffEffectReleasesTheKey)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x14, 0x33};
    start(spec);
    tick();
    EXPECT_EQ(channel(0).keyOff, 1);
    EXPECT_EQ(voice(0).volume, 0);
}

// The copied instrument makes instrument 2 valid. Under 3xx the channel keeps its note, its
// instrument and period 4608; note 60 goes only to realNote.
TEST_F(Effects, TonePortamentoKeepsNoteAndInstrumentButRestartsAtTheOldPeriod)
{
    SongBuild spec = oneChannelSong();
    spec.instruments.push_back(spec.instruments[0]);
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{61, 2, 0, 0x03, 0x10};
    start(spec);
    tick(6);
    tick();
    EXPECT_EQ(channel(0).note, 48);
    EXPECT_EQ(channel(0).instrument, 0);
    EXPECT_EQ(channel(0).period, 4608);
    EXPECT_EQ(channel(0).realNote, 60);
    EXPECT_EQ(voice(0).index, 32);  // restarted on the paired voice
}

// Volume stays 64 and row 2 follows row 1, so neither the volume column, 4xx, B05 nor 0x23 acted.
TEST_F(Effects, UnsupportedEffectsAreIgnored)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0x40, 0x04, 0x88};
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{0, 0, 0, 0x0B, 0x05};
    cellAt(spec.patterns[0], 1, 2, 0) = BuiltCell{0, 0, 0, 0x23, 0xFF};
    start(spec);
    tick(12);
    EXPECT_EQ(song->row, 1);
    EXPECT_EQ(channel(0).volume, 64);
    tick(6);
    EXPECT_EQ(song->row, 2);
}

}  // namespace
