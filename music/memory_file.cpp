// Reading, seeking and telling in a file held in memory.
#include "music/memory_file.h"

#include "music/source.h"

#include <cstring>

ResourceFile* openMemoryFile(const uint8_t* data, int32_t size)
{
    // Value-initialized, so null data or a size of 0 or less still gives a record: an empty file
    // with size 0 and position 0, never null.
    ResourceFile* file = new ResourceFile{};
    if (data != nullptr && size > 0) {
        file->data = data;
        file->size = size;
    }
    return file;
}

void resourceClose(void* handle)
{
    delete static_cast<ResourceFile*>(handle);
}

int32_t resourceRead(void* buffer, int32_t count, void* handle)
{
    ResourceFile* file = static_cast<ResourceFile*>(handle);
    if (count <= 0 || buffer == nullptr)
        return 0;
    // Clamps count to the bytes left: with size 10 and position 8, a count of 5 becomes 2; at the
    // end it becomes 0 and nothing is copied.
    if (int64_t(file->position) + count >= file->size)
        count = file->size - file->position;
    if (count > 0)
        std::memcpy(buffer, file->data + file->position, size_t(count));
    file->position += count;
    return count;
}

int32_t resourceSeek(void* handle, int32_t offset, uint8_t origin)
{
    ResourceFile* file = static_cast<ResourceFile*>(handle);
    // Worked in 64 bits so that position or size plus offset cannot overflow; size 100 from the
    // end with offset -150 gives -50, clamped to 0.
    int64_t target = file->position;
    if (origin == seekFromStart)
        target = offset;
    else if (origin == seekFromCurrent)
        target = int64_t(file->position) + offset;
    else if (origin == seekFromEnd)
        target = int64_t(file->size) + offset;
    // A seek before the start stops at the start, one past the end at the end.
    if (target < 0)
        target = 0;
    if (target > file->size)
        target = file->size;
    file->position = int32_t(target);
    // Returns 0 on every path, clamped or not.
    return 0;
}

int32_t resourceTell(void* handle)
{
    return static_cast<ResourceFile*>(handle)->position;
}
