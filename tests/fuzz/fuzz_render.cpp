// The fuzzer's path through the engine: loadModuleFromMemory, beginPlay,
// mixBlock (ticks, mixVoices, convertToPcm16) and freeModule.
#include "tests/fuzz/fuzz_render.h"

#include "music/loader.h"
#include "music/output.h"

int32_t ringBlockCount()
{
    setupOutput(fuzzRenderRate);
    return musicOutput.blockCount;
}

bool renderXmBytes(const uint8_t* data, size_t size, int32_t blocks)
{
    // Opening the output clears every voice, so nothing of the previous
    // input's song is left playing.
    setupOutput(fuzzRenderRate);
    LoadError error{};
    Module* song = loadModuleFromMemory(data, size, &error);
    if (song == nullptr)
        return false;
    if (beginPlay(song)) {
        for (int32_t b = 0; b < blocks; ++b)
            mixBlock();
    }
    freeModule(song);
    return true;
}
