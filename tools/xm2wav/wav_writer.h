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
    uint32_t headerDataBytes;  // the data size the header gives
    bool failed;
};

// Opens path and writes a header for expectedFrames frames of sound. On
// failure the file is closed (the caller removes what it made).
bool openWav(WavWriter& wav, const char* path, int32_t rate, int32_t channels, uint32_t expectedFrames);

// Appends frames of interleaved 16-bit samples, written little-endian.
void writeWavFrames(WavWriter& wav, const int16_t* samples, int32_t frames);

// Mends the header's sizes if the frames written were not those expected,
// and closes the file; false when any write failed. A file that cannot
// seek (a pipe) needs the frames expected.
bool closeWav(WavWriter& wav);
