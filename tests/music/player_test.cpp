// Player: periods and frequencies, notes and instruments, voice hand-over,
// key-off, song order and speed.
#include "music/player.h"
#include "tests/music/play_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected periods per note and finetune. The linear ones fit 7680 − 64 × realNote − finetune / 2
// with truncating division, so finetune 127 gives 4608 − 63 = 4545 and −1 leaves 4608. The Amiga
// ones halve per octave: 3424, 1712 and 856 at notes 36, 48 and 60.
struct PeriodCase {
    int32_t realNote, finetune, linear, amiga;
};

class Periods : public testing::TestWithParam<PeriodCase> {};

TEST_P(Periods, FollowTheTables)
{
    const PeriodCase& c = GetParam();
    EXPECT_EQ(linearPeriod(c.realNote, c.finetune), c.linear);
    EXPECT_EQ(amigaPeriod(c.realNote, c.finetune), c.amiga);
}

INSTANTIATE_TEST_SUITE_P(Cases, Periods,
                         testing::Values(PeriodCase{48, 0, 4608, 1712}, PeriodCase{36, 0, 5376, 3424},
                                         PeriodCase{60, 0, 3840, 856}, PeriodCase{48, 64, 4576, 1664},
                                         PeriodCase{48, 127, 4545, 1616}, PeriodCase{48, -128, 4672, 1813},
                                         PeriodCase{0, -50, 7705, 27992}, PeriodCase{95, 0, 1600, 113},
                                         PeriodCase{48, -1, 4608, 1712}));

struct FrequencyCase {
    const char* name;
    uint16_t flags;
    int32_t period, delta;
    int64_t frequency;
};

class Frequencies : public testing::TestWithParam<FrequencyCase> {};

TEST_P(Frequencies, FollowTheLaw)
{
    const FrequencyCase& c = GetParam();
    Module module;
    module.flags = c.flags;
    // Linear law: a period 768 units lower doubles 8363 to 16726, and a period 64 higher gives
    // 7893, one semitone down; a delta of 64 brings that back to 8363. Amiga law: a delta of −856
    // on 1712 gives 14,317,056 / 856 ≈ 16,725, and a negative period gives a negative frequency.
    EXPECT_EQ(periodFrequency(module, c.period, c.delta), c.frequency);
}

// The Amiga law gives 8362 Hz at period 1712 (14317056 / 1712 = 8362.77).
INSTANTIATE_TEST_SUITE_P(
    Cases, Frequencies,
    testing::Values(FrequencyCase{"LinearMiddle", 1, 4608, 0, 8363}, FrequencyCase{"LinearOctaveUp", 1, 3840, 0, 16726},
                    FrequencyCase{"LinearSemitoneDown", 1, 4672, 0, 7893},
                    FrequencyCase{"LinearDeltaRaises", 1, 4672, 64, 8363},
                    FrequencyCase{"AmigaMiddle", 0, 1712, 0, 8362}, FrequencyCase{"AmigaOctaveUp", 0, 856, 0, 16725},
                    FrequencyCase{"AmigaDeltaDivides", 0, 1712, -856, 16725},
                    FrequencyCase{"AmigaNegative", 0, -1712, 0, -8362}),
    [](const testing::TestParamInfo<FrequencyCase>& testCase) { return std::string(testCase.param.name); });

using Player = PlayFixture;

TEST_F(Player, NoteStartsItsSampleAtThePeriodVolumeAndPan)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
    start(spec);
    tick();
    // Cell note 49 is stored as 48, whose linear period is 4608.
    EXPECT_EQ(channel(0).note, 48);
    EXPECT_EQ(channel(0).period, 4608);
    EXPECT_EQ(voice(0).sample, song->instruments[0].samples[0]);
    EXPECT_EQ(voice(0).index, 0);
    // The sample volume of 64 shows up as voice volume 127. Centre pan 128 then gives 63 on each
    // side.
    EXPECT_EQ(voice(0).volume, 127);
    EXPECT_EQ(voice(0).pan, 128);
    EXPECT_EQ(voice(0).leftVolume, 63);
    EXPECT_EQ(voice(0).rightVolume, 63);
    // 8363 Hz is below the 44,100 Hz rate, so the 32.32 step has no whole part, only the fraction
    // 8363 × 2^32 / 44,100.
    EXPECT_EQ(voice(0).step, 0u);
    EXPECT_EQ(voice(0).stepFraction, uint32_t((uint64_t(8363) << 32) / 44100));
}

struct StepCase {
    const char* name;
    uint16_t flags;
    int32_t period;
    uint64_t step;  // 32.32
};

// Each case loads a song through the fixture and takes its period from the parameter, so the class
// derives from both.
class PlayerSteps : public PlayFixture, public testing::WithParamInterface<StepCase> {};

// Frequencies below 100 Hz (or negative) step as 100 Hz; frequencies the
// mixer's step cannot carry (256 x the rate and up) stop just below it.
TEST_P(PlayerSteps, StayWithinWhatTheMixerCarries)
{
    const StepCase& c = GetParam();
    SongBuild spec = oneChannelSong();
    spec.flags = c.flags;
    start(spec);
    // A period is set by hand, and only the frequency update is requested.
    channel(0).period = c.period;
    channel(0).updateFlags = UpdateFrequency;
    updateVoice(channel(0), emptySample, *song);
    EXPECT_EQ(toFixed(voice(0).step, voice(0).stepFraction), c.step);
}

constexpr uint64_t stepOfHz(uint64_t hz)
{
    // The 32.32 step for hz at 44,100 Hz, with the fraction truncated. Splitting off the whole
    // part gives the same value as (hz << 32) / 44,100, e.g. 8362 Hz has whole part 0.
    return ((hz / 44100) << 32) + (((hz % 44100) << 32) / 44100);
}

// Amiga period 1 means 14,317,056 Hz. That is above the 256 × 44,100 = 11,289,600 Hz ceiling, so
// it stops at 11,289,599. Linear period 20,000 and Amiga period −1712 both fall to 100 Hz.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerSteps,
    testing::Values(StepCase{"LinearVeryLow", 1, 20000, stepOfHz(100)},
                    StepCase{"LinearVeryHigh", 1, -9000, stepOfHz(256 * 44100 - 1)},
                    StepCase{"AmigaNegative", 0, -1712, stepOfHz(100)},
                    StepCase{"AmigaPeriodOne", 0, 1, stepOfHz(256 * 44100 - 1)},
                    StepCase{"AmigaMiddle", 0, 1712, stepOfHz(8362)}),
    [](const testing::TestParamInfo<StepCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(Player, PeriodSumOfZeroKeepsTheStep)
{
    start(oneChannelSong());
    voice(0).step = 3;
    channel(0).period = 0;
    channel(0).updateFlags = UpdateFrequency;
    updateVoice(channel(0), emptySample, *song);
    // Period 0 skips the frequency update, so the step set by hand survives.
    EXPECT_EQ(voice(0).step, 3u);
}

TEST_F(Player, NoteWithoutInstrumentKeepsVolumeAndRestartsTheSample)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x0C, 0x20};
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{61, 0, 0, 0, 0};
    start(spec);
    // Six ticks play row 0, and the seventh tick reads row 1.
    tick(6);
    // Effect 0x0C with 0x20 set the channel volume on row 0, and the note on row 1, which has no
    // instrument, keeps it.
    EXPECT_EQ(channel(0).volume, 0x20);
    tick();
    EXPECT_EQ(channel(0).volume, 0x20);
    // Note 61 is 12 notes above 49, so the linear period drops by 12 × 64 = 768.
    EXPECT_EQ(channel(0).period, 4608 - 12 * 64);
    EXPECT_EQ(voice(0).index, 32);  // the old note fades on voice 0
    // The new note moves to paired voice 32 and starts from position 0.
    EXPECT_EQ(voice(0).position, 0u);
}

TEST_F(Player, InstrumentWithoutNoteResetsVolumeOnTheRunningNote)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0x0C, 0x10};
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{0, 1, 0, 0, 0};
    start(spec);
    tick(6);
    // The playing position is marked so the test can show that the next row does not restart the
    // sample.
    musicOutput.mixChannels[0].position = 77;
    tick();
    // The instrument alone restores its sample volume, 64, over the 0x10 set on row 0. The voice
    // and its position stay as they were.
    EXPECT_EQ(channel(0).volume, 64);
    EXPECT_EQ(voice(0).index, 0);
    EXPECT_EQ(voice(0).position, 77u);
    EXPECT_EQ(voice(0).volume, 127);
}

TEST_F(Player, RetriggerMovesTheChannelToItsPairedVoiceAndBack)
{
    SongBuild spec = oneChannelSong();
    for (int row = 0; row < 3; ++row)
        cellAt(spec.patterns[0], 1, row, 0) = BuiltCell{49, 1, 0, 0, 0};
    start(spec);
    tick(6);
    EXPECT_EQ(voice(0).index, 0);
    // This position should be found again on the voice left behind.
    musicOutput.mixChannels[0].position = 500;
    tick(6);
    // The second note hands the channel to voice 32. The old voice keeps its place, with every
    // volume at zero.
    EXPECT_EQ(voice(0).index, 32);
    const MixChannel& old = musicOutput.mixChannels[0];
    EXPECT_NE(old.sample, nullptr);  // still playing, ramping to silence
    EXPECT_EQ(old.volume, 0);
    EXPECT_EQ(old.leftVolume, 0);
    EXPECT_EQ(old.rightVolume, 0);
    EXPECT_EQ(old.position, 500u);
    EXPECT_TRUE(old.detached);  // the mixer ends it once silent
    // The new voice starts at position 0 with no ramp left, and it belongs to the channel.
    EXPECT_EQ(voice(0).position, 0u);
    EXPECT_EQ(voice(0).rampLeft, 0);
    EXPECT_FALSE(voice(0).detached);
    tick(6);
    // The third note swaps back to voice 0 and detaches voice 32.
    EXPECT_EQ(voice(0).index, 0);
    EXPECT_FALSE(voice(0).detached);
    EXPECT_TRUE(musicOutput.mixChannels[32].detached);
}

TEST_F(Player, KeyOffSilencesAndFadesOut)
{
    SongBuild spec = oneChannelSong();
    spec.instruments[0].fadeout = 0x100;  // 512 per tick once doubled
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{97, 0, 0, 0, 0};
    cellAt(spec.patterns[0], 1, 3, 0) = BuiltCell{97, 1, 0, 0, 0};
    start(spec);
    tick(6);
    tick();
    // The key-off on row 1 (note 97) drops the envelope volume to zero at once, and the fadeout
    // takes its first 512.
    EXPECT_EQ(channel(0).keyOff, 1);
    EXPECT_EQ(channel(0).envelopeVolume, 0);
    EXPECT_EQ(channel(0).fadeoutVolume, 65536 - 512);
    EXPECT_EQ(voice(0).volume, 0);
    // The voice is silent but keeps its sample.
    EXPECT_NE(voice(0).sample, nullptr);
    tick(5);
    // After five more ticks, six steps of 512 have been taken in all.
    EXPECT_EQ(channel(0).fadeoutVolume, 65536 - 6 * 512);
    // These six ticks play row 2, so the next tick reads row 3.
    tick(6);
    // Key off with an instrument: the instrument resets, then the key is
    // released again.
    tick();
    EXPECT_EQ(channel(0).keyOff, 1);
    EXPECT_EQ(channel(0).envelopeVolume, 0);
    EXPECT_EQ(channel(0).fadeoutVolume, 65536 - 512);
}

TEST_F(Player, SongGoesOnAtTheRestartPosition)
{
    SongBuild spec = oneChannelSong(1);
    spec.speed = 1;
    spec.songLength = 3;
    spec.restartPosition = 1;
    spec.orders = {0, 1, 2};
    spec.patterns.resize(3);
    spec.patterns[1].rows = 2;
    spec.patterns[2].rows = 1;
    start(spec);
    // At speed 1 each tick reads one row: pattern 0 has one row, pattern 1 two and pattern 2 one.
    // The song then goes back to restart position 1, not to order 0.
    const int expectedOrders[] = {0, 1, 1, 2, 1, 1, 2, 1};
    const int expectedRows[] = {0, 0, 1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i) {
        tick();
        EXPECT_EQ(song->orderPosition, expectedOrders[i]) << i;
        EXPECT_EQ(song->row, expectedRows[i]) << i;
    }
}

TEST_F(Player, SpeedZeroOrOneReadsARowEveryTick)
{
    for (uint16_t speed : {0, 1}) {
        SongBuild spec = oneChannelSong(8);
        spec.speed = speed;
        start(spec);
        for (int i = 0; i < 5; ++i) {
            tick();
            EXPECT_EQ(song->row, i);
            // The tick counter never leaves 0, because every tick starts a new row.
            EXPECT_EQ(song->tick, 0);
        }
        // The song is freed and cleared each round, so TearDown does not free it a second time.
        freeModule(song);
        song = nullptr;
    }
}

TEST_F(Player, PatternOfZeroRowsLastsOneEmptyRow)
{
    SongBuild spec = oneChannelSong(1);
    spec.speed = 1;
    spec.songLength = 2;
    spec.orders = {1, 0};
    spec.patterns.resize(2);
    spec.patterns[1].rows = 0;
    // Order 0 plays pattern 1, which has no rows, for one tick. Order 1 then plays pattern 0's
    // single row, and the song wraps back to order 0.
    start(spec);
    tick();
    EXPECT_EQ(song->orderPosition, 0);
    tick();
    EXPECT_EQ(song->orderPosition, 1);
    EXPECT_EQ(song->row, 0);
    tick();
    EXPECT_EQ(song->orderPosition, 0);
}

TEST_F(Player, InstrumentOutOfRangeSilencesTheChannel)
{
    SongBuild spec = oneChannelSong();
    cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
    // Instrument 9 on row 1 names none of the song's single instrument.
    cellAt(spec.patterns[0], 1, 1, 0) = BuiltCell{49, 9, 0, 0, 0};
    start(spec);
    tick(6);
    tick();
    // The voice falls back to emptySample, and the channel volume falls to 0.
    EXPECT_EQ(voice(0).sample, &emptySample);
    EXPECT_EQ(channel(0).volume, 0);
}

// A hard-panned note through the whole chain: pan 0 must come out of the
// left output channel of the PCM ring.
TEST_F(Player, PanZeroComesOutOnTheLeft)
{
    for (uint8_t pan : {0, 255}) {
        SongBuild spec = oneChannelSong();
        // Each pan loads its own song, and the sample's panning is the only difference between
        // them.
        spec.instruments[0].samples[0].panning = pan;
        cellAt(spec.patterns[0], 1, 0, 0) = BuiltCell{49, 1, 0, 0, 0};
        start(spec);
        mixBlock();
        int64_t left = 0, right = 0;
        // The ring is interleaved left then right. The sums run from frame 200 to the end of the
        // first block.
        for (int32_t f = 200; f < musicOutput.blockFrames; ++f) {
            left += std::abs(musicOutput.ring[2 * f]);
            right += std::abs(musicOutput.ring[2 * f + 1]);
        }
        // A hard pan must leave the opposite side exactly zero, not just quiet.
        if (pan == 0) {
            EXPECT_GT(left, 100000) << "pan 0";
            EXPECT_EQ(right, 0) << "pan 0";
        } else {
            EXPECT_GT(right, 100000) << "pan 255";
            EXPECT_EQ(left, 0) << "pan 255";
        }
        // The song is freed and cleared so the next pan's start and TearDown never free it again.
        freeModule(song);
        song = nullptr;
    }
}

}  // namespace
