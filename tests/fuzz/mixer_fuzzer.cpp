// libFuzzer entry for the mixer alone: every input is a sample and a
// sequence of voice operations (see mixer_fuzz.h). A broken promise aborts.
#include "tests/fuzz/mixer_fuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!runMixerSequence(data, size))
        std::abort();
    return 0;
}
