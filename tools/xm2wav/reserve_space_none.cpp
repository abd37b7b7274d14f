// Systems without a way to reserve space the tool uses: the file grows as
// it is written.
#include "tools/xm2wav/reserve_space.h"

void reserveFileSpace(std::FILE*, uint64_t) {}
