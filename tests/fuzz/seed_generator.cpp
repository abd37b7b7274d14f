// xm_seed_generator DIR: writes the fuzzer's seed songs into DIR as
// seed0.xm, seed1.xm, ...
#include "tests/fuzz/seed_songs.h"

#include <cstdio>
#include <string>

// Writes every seed song from seedSongBytes into the directory named by the one argument. Returns
// 2 on a wrong argument count, 1 at the first file it cannot open or fully write (files before it
// stay written), and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xm_seed_generator DIR\n");
        return 2;
    }
    const std::vector<std::vector<uint8_t>> files = seedSongBytes();
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i) + ".xm";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A short write counts as a failure.
        const bool written = file != nullptr && std::fwrite(files[i].data(), 1, files[i].size(), file) == files[i].size();
        if (file != nullptr)
            std::fclose(file);
        if (!written) {
            std::fprintf(stderr, "xm_seed_generator: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
