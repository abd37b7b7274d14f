// libFuzzer entry: every input is loaded as an XM song and, when accepted,
// rendered for the length of the output ring (about two seconds).
#include "tests/fuzz/fuzz_render.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int32_t blocks = ringBlockCount();
    renderXmBytes(data, size, blocks);
    return 0;
}
