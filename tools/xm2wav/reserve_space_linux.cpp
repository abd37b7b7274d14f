// Linux: fallocate, which fails rather than writes zeros where the file
// system cannot reserve space.
#include "tools/xm2wav/reserve_space.h"

#include <fcntl.h>

void reserveFileSpace(std::FILE* file, uint64_t bytes)
{
    (void)fallocate(fileno(file), 0, 0, off_t(bytes));
}
