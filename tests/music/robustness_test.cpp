// Damaged files: every truncation of a small song and a deterministic set
// of byte-flipped variants must load or be rejected, and what loads must
// play, all without a read or write outside a buffer.
#include "music/loader.h"
#include "music/output.h"
#include "tests/music/xm_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A song that touches every part of the loader and the player.
std::vector<uint8_t> sampleSong()
{
    SongBuild spec;
    spec.channels = 3;
    spec.songLength = 3;
    spec.restartPosition = 1;
    spec.orders = {0, 1, 0};
    spec.speed = 2;
    spec.patterns.resize(2);
    spec.patterns[0].rows = 8;
    spec.patterns[1].rows = 4;
    BuiltPattern& p = spec.patterns[0];
    cellAt(p, 3, 0, 0) = BuiltCell{49, 1, 0, 0x00, 0x37};
    cellAt(p, 3, 0, 1) = BuiltCell{25, 2, 0, 0x09, 0x01};
    cellAt(p, 3, 0, 2) = BuiltCell{73, 1, 0x40, 0x0F, 0x80};
    cellAt(p, 3, 1, 0) = BuiltCell{0, 0, 0, 0x0A, 0x0F};
    cellAt(p, 3, 2, 1) = BuiltCell{97, 0, 0, 0x0E, 0x60};
    cellAt(p, 3, 3, 1) = BuiltCell{30, 2, 0, 0x0E, 0x61};
    cellAt(p, 3, 4, 2) = BuiltCell{60, 1, 0, 0x0C, 0x7F};
    cellAt(p, 3, 5, 0) = BuiltCell{50, 1, 0, 0x14, 0x00};
    cellAt(p, 3, 6, 2) = BuiltCell{61, 1, 0, 0x0E, 0xB3};
    cellAt(spec.patterns[1], 3, 1, 0) = BuiltCell{40, 2, 0, 0x03, 0x00};
    BuiltSample pingPong;
    pingPong.data = deltaEncode8({0, 20, 40, 60, 40, 20, 0, -20, -40, -60, -40, -20});
    pingPong.type = 0x02;
    pingPong.loopStartBytes = 0;
    pingPong.loopLengthBytes = 12;
    BuiltInstrument first = singleSampleInstrument(pingPong);
    first.fadeout = 0x400;
    BuiltSample forward;
    forward.data = deltaEncode16({0, 3000, 6000, 3000, 0, -3000, -6000, -3000});
    forward.type = 0x11;
    forward.loopStartBytes = 4;
    forward.loopLengthBytes = 12;
    forward.relativeNote = 12;
    BuiltInstrument second = singleSampleInstrument(forward);
    second.samples.push_back(pingPong);
    for (int n = 48; n < 96; ++n)
        second.noteSampleMap[n] = 1;
    spec.instruments = {first, second};
    return buildXm(spec);
}

constexpr int renderBlocks = 3;

// Loads the bytes and, when they load, plays a few blocks.
void loadAndPlay(const std::vector<uint8_t>& bytes)
{
    LoadError error{};
    Module* song = loadModuleFromMemory(bytes.data(), bytes.size(), &error);
    if (song == nullptr) {
        ASSERT_NE(error.reason[0], '\0');
        return;
    }
    ASSERT_TRUE(beginPlay(song));
    for (int b = 0; b < renderBlocks; ++b)
        mixBlock();
    freeModule(song);
}

// The reference for the damaged variants: it loads, and a whole ring of it
// (two seconds: every order, then on through the restart) plays and sounds.
TEST(Robustness, TheIntactSongLoadsAndPlays)
{
    setupOutput(44100);
    LoadError error{};
    const std::vector<uint8_t> bytes = sampleSong();
    Module* song = loadModuleFromMemory(bytes.data(), bytes.size(), &error);
    ASSERT_NE(song, nullptr) << error.reason;
    ASSERT_TRUE(beginPlay(song));
    primeRing();
    int32_t loudest = 0;
    for (int32_t i = 0; i < musicOutput.ringFrames * 2; ++i)
        loudest = std::max<int32_t>(loudest, std::abs(musicOutput.ring[i]));
    EXPECT_GT(loudest, 1000);
    freeModule(song);
}

TEST(Robustness, EveryTruncation)
{
    setupOutput(44100);
    const std::vector<uint8_t> song = sampleSong();
    for (size_t size = 0; size < song.size(); ++size) {
        SCOPED_TRACE(size);
        loadAndPlay(std::vector<uint8_t>(song.begin(), song.begin() + long(size)));
    }
}

TEST(Robustness, ByteFlips)
{
    setupOutput(44100);
    const std::vector<uint8_t> song = sampleSong();
    const uint8_t patterns[] = {0xFF, 0x80, 0x01, 0x7F, 0x10};
    uint32_t state = 2463534242u;  // xorshift: the same variants on every run
    for (size_t i = 0; i < song.size(); ++i) {
        for (uint8_t pattern : patterns) {
            std::vector<uint8_t> bytes = song;
            bytes[i] ^= pattern;
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            bytes[state % bytes.size()] ^= uint8_t(state >> 24);
            SCOPED_TRACE(testing::Message() << "byte " << i << " ^ " << int(pattern));
            loadAndPlay(bytes);
        }
    }
}

}  // namespace
