// Telling the file system how large a file will grow, so that it can set
// the space aside at once rather than a page at a time while it is written.
#pragma once

#include <cstdint>
#include <cstdio>

// Reserves bytes for the open file from its start; a file system or file
// (a pipe, a device) that cannot do so is left as it is.
void reserveFileSpace(std::FILE* file, uint64_t bytes);
