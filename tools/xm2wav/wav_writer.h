// Writing a 16-bit PCM WAV file: header field by field, little-endian.
#pragma once

#include <cstdint>
#include <cstdio>

struct WavWriter {
    std::FILE* file;
    char* buffer;  // the stream's write buffer, freed by closeWav
    int32_t rate;
    int32_t channels;
    uint32_t dataBytes;
    bool failed;
};

// Opens path and writes a header whose sizes are filled in by closeWav. On
// failure the file is closed and removed again.
bool openWav(WavWriter& wav, const char* path, int32_t rate, int32_t channels);

// Appends frames of interleaved 16-bit samples, written little-endian.
void writeWavFrames(WavWriter& wav, const int16_t* samples, int32_t frames);

// Fills in the sizes and closes the file; false when any write failed.
bool closeWav(WavWriter& wav);
