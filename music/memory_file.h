// Read-only files over bytes in memory: the handle record and the read, seek,
// tell and close callbacks of the resource-backed set (resource_source.h),
// which any bytes that outlive the file can use.
#pragma once

#include <cstdint>

struct ResourceFile {
    int32_t size;         // length of data in bytes
    int32_t position;     // offset of the next byte to read, 0..size
    const uint8_t* data;  // not owned, never copied
};

// Makes a file record over size bytes at data (which must outlive it).
ResourceFile* openMemoryFile(const uint8_t* data, int32_t size);

// Releases the record only, never the bytes.
void resourceClose(void* handle);

// Copies up to count bytes from the position on; returns how many.
int32_t resourceRead(void* buffer, int32_t count, void* handle);

// Origin 0 from the start, 1 from the position, 2 from the end; any other
// origin leaves the position. The result is clamped to 0..size.
int32_t resourceSeek(void* handle, int32_t offset, uint8_t origin);

// Returns the position.
int32_t resourceTell(void* handle);
