// A song built in memory, loaded and started as the output starts it, with
// ticks run by hand.
#pragma once

#include "music/loader.h"
#include "music/output.h"
#include "music/player.h"
#include "tests/music/xm_builder.h"

#include <gtest/gtest.h>

class PlayFixture : public testing::Test {
protected:
    Module* song = nullptr;

    // Loads and starts the song at 44,100 Hz.
    void start(const SongBuild& spec, int32_t rate = 44100)
    {
        setupOutput(rate);
        LoadError error{};
        const std::vector<uint8_t> bytes = buildXm(spec);
        song = loadModuleFromMemory(bytes.data(), bytes.size(), &error);
        ASSERT_NE(song, nullptr) << error.reason;
        ASSERT_TRUE(beginPlay(song));
    }

    void TearDown() override { freeModule(song); }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            playerTick(song);
    }

    MusicChannel& channel(int c) { return musicOutput.musicChannels[c]; }
    MixChannel& voice(int c) { return *musicOutput.musicChannels[c].voice; }
};

// A one-channel song with one looping 8-bit sample, with cells to fill in.
inline SongBuild oneChannelSong(uint16_t rows = 16)
{
    SongBuild spec;
    spec.channels = 1;
    spec.patterns[0].rows = rows;
    BuiltSample sample;
    sample.data = deltaEncode8(std::vector<int8_t>(2000, 0));
    for (size_t i = 0; i < sample.data.size(); i += 2)
        sample.data[i] = 40;  // a loud square-ish wave once decoded
    sample.type = 0x01;
    sample.loopStartBytes = 0;
    sample.loopLengthBytes = 2000;
    sample.volume = 64;
    spec.instruments.push_back(singleSampleInstrument(sample));
    return spec;
}
