// Builds without wide loops (VORTAB_SIMD off, or a processor other than
// x86): the plain loops are the only ones.
#include "music/mixer_wide.h"

const WideLoops* wideLoops()
{
    return nullptr;
}

const WideLoops* const* runnableWideLoops(int& count)
{
    count = 0;
    return nullptr;
}
