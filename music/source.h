// The module source: a stream that forwards every operation to one
// process-wide set of five callbacks, or reads bytes held in memory. The
// loader reads songs only through it.
#pragma once

#include <cstdint>

// What the open callback is given: a path or other text when `text` is set,
// otherwise the integer resource identifier `id`.
struct ModuleName {
    const char* text;
    int32_t id;
};

inline ModuleName moduleNameText(const char* text) { return ModuleName{text, 0}; }
inline ModuleName moduleNameId(int32_t id) { return ModuleName{nullptr, id}; }

// Seek origins, as the callbacks take them.
inline constexpr uint8_t seekFromStart = 0;
inline constexpr uint8_t seekFromCurrent = 1;
inline constexpr uint8_t seekFromEnd = 2;

// Opaque handle of one open file; null means the open failed.
using OpenCallback = void* (*)(ModuleName name);
using CloseCallback = void (*)(void* handle);
// Copies up to count bytes; returns how many (fewer only at the end).
using ReadCallback = int32_t (*)(void* buffer, int32_t count, void* handle);
using SeekCallback = int32_t (*)(void* handle, int32_t offset, uint8_t origin);
using TellCallback = int32_t (*)(void* handle);

// All five set, or all empty.
struct FileCallbacks {
    OpenCallback open;
    CloseCallback close;
    ReadCallback read;
    SeekCallback seek;
    TellCallback tell;
};

extern FileCallbacks fileCallbacks;

// Installs the five callbacks when every one is given; clears all five when
// any is null.
void setFileCallbacks(OpenCallback open, CloseCallback close, ReadCallback read,
                      SeekCallback seek, TellCallback tell);

// True when a complete callback set is installed.
bool fileCallbacksInstalled();

// One open stream; owns the callbacks' handle. It reads through the
// installed set, or through the memory-file set when it is over bytes.
struct ModuleStream {
    void* handle;
    const FileCallbacks* callbacks;
};

// Opens a stream on the name; null when no callbacks are installed or the
// open callback fails.
ModuleStream* streamOpen(ModuleName name);

// Opens a stream over size bytes at data (which must outlive the stream),
// whatever callbacks are installed. Null or no bytes give an empty file.
ModuleStream* streamOpenMemory(const uint8_t* data, int32_t size);

// Closes the handle and releases the stream; a null stream is ignored.
void streamClose(ModuleStream* stream);

// Reads up to count bytes; returns the number read (0 for a null stream).
int32_t streamRead(void* buffer, int32_t count, ModuleStream* stream);

// Moves the stream's position; a null stream is ignored.
void streamSeek(ModuleStream* stream, int32_t offset, uint8_t origin);

// Returns the stream's position (0 for a null stream).
int32_t streamTell(ModuleStream* stream);
