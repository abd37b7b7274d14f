// Reading songs from files on disk through stdio.
#include "music/file_source.h"

#include <cstdint>
#include <cstdio>

namespace {

struct DiskFile {
    std::FILE* file;
    int32_t size;
    int32_t position;
};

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
    return new DiskFile{file, int32_t(size), 0};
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
    size_t got = std::fread(buffer, 1, size_t(count), disk->file);
    disk->position += int32_t(got);
    return int32_t(got);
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
    if (std::fseek(disk->file, long(target), SEEK_SET) == 0)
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
