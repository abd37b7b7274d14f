// The fuzzer's path through the engine: memory file callbacks, loadModule,
// the start-of-play reset, mixBlock (ticks, mixVoices, convertToPcm16) and
// freeModule.
#include "tests/fuzz/fuzz_render.h"

#include "music/loader.h"
#include "music/memory_file.h"
#include "music/output.h"
#include "music/source.h"

#include <climits>

namespace {

// The bytes that the open callback serves; set for one load at a time.
struct FuzzInput {
    const uint8_t* data;
    int32_t size;
};

FuzzInput fuzzInput = {};

void* openFuzzInput(ModuleName)
{
    return openMemoryFile(fuzzInput.data, fuzzInput.size);
}

}  // namespace

int32_t ringBlockCount()
{
    setupOutput(fuzzRenderRate);
    return musicOutput.blockCount;
}

bool renderXmBytes(const uint8_t* data, size_t size, int32_t blocks)
{
    // A stream position is a signed 32-bit value: larger inputs do not fit.
    if (size > size_t(INT32_MAX))
        return false;
    fuzzInput = FuzzInput{data, int32_t(size)};
    setFileCallbacks(openFuzzInput, resourceClose, resourceRead, resourceSeek, resourceTell);
    // Opening the output clears every voice, so nothing of the previous
    // input's song is left playing.
    setupOutput(fuzzRenderRate);
    LoadError error{};
    Module* song = loadModule(moduleNameId(0), &error);
    if (song == nullptr)
        return false;
    if (beginPlay(song)) {
        for (int32_t b = 0; b < blocks; ++b)
            mixBlock();
    }
    freeModule(song);
    return true;
}
