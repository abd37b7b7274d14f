// Loading the test song and rendering references.
#include "tests/audio/output_fixture.h"

#include "music/loader.h"
#include "music/output.h"

#include <gtest/gtest.h>

#include <cstdio>

Module* loadTestSong(const std::vector<uint8_t>& xm)
{
    LoadError error{};
    // On rejection the loader's reason is added to the test failure and nullptr goes back to the
    // caller.
    Module* song = loadModuleFromMemory(xm.data(), xm.size(), &error);
    EXPECT_NE(song, nullptr) << error.reason;
    return song;
}

std::vector<int16_t> renderReference(const std::vector<uint8_t>& xm, int32_t rate, int64_t frames)
{
    setupOutput(rate);
    Module* song = loadTestSong(xm);
    std::vector<int16_t> out;
    if (song == nullptr)
        return out;
    EXPECT_TRUE(beginPlay(song));
    out.reserve(size_t(frames) * 2);
    // Whole blocks are appended, so the end overshoots: 485,100 frames at 884 per block take 549
    // blocks and are then trimmed.
    while (int64_t(out.size()) < frames * 2) {
        // Taken before mixBlock, as the ring slot whose freshly mixed samples are copied.
        const int32_t block = musicOutput.writeBlock;
        mixBlock();
        const int16_t* pcm = musicOutput.ring + size_t(block) * size_t(musicOutput.blockFrames) * 2;
        out.insert(out.end(), pcm, pcm + size_t(musicOutput.blockFrames) * 2);
    }
    out.resize(size_t(frames) * 2);
    // Stopping before freeing leaves the output's buffers released, so the caller can open the
    // output afterwards.
    stopModule(song);
    freeModule(song);
    return out;
}

std::vector<int16_t> readRawSamples(const char* path)
{
    std::vector<int16_t> samples;
    if (FILE* f = std::fopen(path, "rb")) {
        int16_t chunk[4096];
        size_t n;
        // Reads whole 16-bit samples only; a trailing odd byte is dropped.
        while ((n = std::fread(chunk, sizeof chunk[0], 4096, f)) > 0)
            samples.insert(samples.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return samples;
}

size_t firstNonZero(const std::vector<int16_t>& samples)
{
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0)
        ++i;
    return i;
}
