// Reading songs from files on disk through stdio.
#include "music/file_source.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The loader reads a song in many small pieces (a byte or two per pattern
// cell): the file is read a block at a time and the pieces copied from it.
constexpr int32_t diskBlockBytes = 65536;

struct DiskFile {
    std::FILE* file;
    int32_t size;
    int32_t position;
    int32_t blockStart;  // the file offset of block[0]
    int32_t blockFill;   // bytes held in block
    uint8_t block[diskBlockBytes];
};

// Reads the block that starts at the current position; false at the end
// of the file or on an error.
bool readBlock(DiskFile& disk)
{
    if (std::fseek(disk.file, long(disk.position), SEEK_SET) != 0)
        return false;
    disk.blockStart = disk.position;
    disk.blockFill = int32_t(std::fread(disk.block, 1, sizeof disk.block, disk.file));
    return disk.blockFill > 0;
}

}  // namespace

void* diskFileOpen(ModuleName name)
{
    if (name.text == nullptr)
        return nullptr;
    std::FILE* file = std::fopen(name.text, "rb");
    if (file == nullptr)
        return nullptr;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Streams count bytes in signed 32 bits: larger files are not songs.
    if (size < 0 || size > INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    DiskFile* disk = new DiskFile;
    disk->file = file;
    disk->size = int32_t(size);
    disk->position = 0;
    disk->blockStart = 0;
    disk->blockFill = 0;
    return disk;
}

void diskFileClose(void* handle)
{
    DiskFile* disk = static_cast<DiskFile*>(handle);
    std::fclose(disk->file);
    delete disk;
}

int32_t diskFileRead(void* buffer, int32_t count, void* handle)
{
    DiskFile* disk = static_cast<DiskFile*>(handle);
    if (count <= 0 || buffer == nullptr)
        return 0;
    uint8_t* dest = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int32_t offset = disk->position - disk->blockStart;
        if ((offset < 0 || offset >= disk->blockFill) && !readBlock(*disk))
            break;
        const int32_t from = disk->position - disk->blockStart;
        const int32_t n = std::min(count - done, disk->blockFill - from);
        std::memcpy(dest + done, disk->block + from, size_t(n));
        done += n;
        disk->position += n;
    }
    return done;
}

int32_t diskFileSeek(void* handle, int32_t offset, uint8_t origin)
{
    DiskFile* disk = static_cast<DiskFile*>(handle);
    int64_t target = disk->position;
    if (origin == seekFromStart)
        target = offset;
    else if (origin == seekFromCurrent)
        target = int64_t(disk->position) + offset;
    else if (origin == seekFromEnd)
        target = int64_t(disk->size) + offset;
    if (target < 0)
        target = 0;
    if (target > disk->size)
        target = disk->size;
    disk->position = int32_t(target);
    return 0;
}

int32_t diskFileTell(void* handle)
{
    return static_cast<DiskFile*>(handle)->position;
}

void installDiskFileCallbacks()
{
    setFileCallbacks(diskFileOpen, diskFileClose, diskFileRead, diskFileSeek, diskFileTell);
}
