// File callbacks over a song held in memory.
#include "tests/audio/xm_fixture.h"

#include "music/memory_file.h"
#include "music/source.h"

namespace {

// Set by serveSongFromMemory; only the pointer is kept, so the vector must outlive every open.
const std::vector<uint8_t>* servedSong = nullptr;

void* openServedSong(ModuleName)
{
    // The name is ignored: every open reads the same served bytes.
    return openMemoryFile(servedSong->data(), int32_t(servedSong->size()));
}

} // namespace

void serveSongFromMemory(const std::vector<uint8_t>* bytes)
{
    servedSong = bytes;
    setFileCallbacks(openServedSong, resourceClose, resourceRead, resourceSeek, resourceTell);
}
