// The fuzzer's seed corpus, built in memory: tiny valid XM songs.
#pragma once

#include <cstdint>
#include <vector>

// The bytes of each seed song.
std::vector<std::vector<uint8_t>> seedSongBytes();
