// RIFF/WAVE with one fmt chunk (PCM) and one data chunk.
#include "tools/xm2wav/wav_writer.h"

#include "tools/xm2wav/reserve_space.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t wavFormatPcm = 1;
constexpr uint16_t bitsPerSample = 16;
constexpr uint32_t fmtChunkSize = 16;
// The RIFF size field follows the 4-byte tag, and the data size field follows 12 bytes of RIFF
// header, 24 of fmt chunk and the 4-byte data tag (12 + 24 + 4 = 40).
constexpr long riffSizeOffset = 4;
constexpr long dataSizeOffset = 40;
// The RIFF size counts everything after its own 8 bytes: 44 − 8 = 36, plus the sound.
constexpr uint32_t headerBytesAfterRiffSize = 36;
constexpr uint64_t headerBytes = 44;
// Smaller than the pieces written (a ring of sound, about 350 KB), which
// then go to the file directly instead of through the buffer.
constexpr size_t writeBufferBytes = 1 << 16;

// Writes the low byte first. A short write sets failed, which nothing clears, so closeWav reports
// it later.
void put16(WavWriter& wav, uint16_t v)
{
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    if (std::fwrite(b, 1, 2, wav.file) != 2)
        wav.failed = true;
}

void put32(WavWriter& wav, uint32_t v)
{
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    if (std::fwrite(b, 1, 4, wav.file) != 4)
        wav.failed = true;
}

void putTag(WavWriter& wav, const char* tag)
{
    if (std::fwrite(tag, 1, 4, wav.file) != 4)
        wav.failed = true;
}

}  // namespace

bool openWav(WavWriter& wav, const char* path, int32_t rate, int32_t channels, uint32_t expectedFrames)
{
    // For example, 120 s at 44,100 Hz in stereo is 5,292,000 frames × 2 channels × 2 bytes, or
    // 21,168,000 bytes.
    const uint32_t expectedBytes = expectedFrames * uint32_t(channels) * (bitsPerSample / 8);
    // dataBytes starts at 0 and headerDataBytes holds the expected size, so closeWav can tell
    // whether the header needs mending.
    wav = WavWriter{std::fopen(path, "wb"), nullptr, rate, channels, 0, expectedBytes, false};
    if (wav.file == nullptr)
        return false;
    reserveFileSpace(wav.file, headerBytes + expectedBytes);
    // Given no buffer of its own, the C library keeps its usual few
    // kilobytes whatever size is asked: one write call per 4 KB of sound.
    wav.buffer = static_cast<char*>(std::malloc(writeBufferBytes));
    if (wav.buffer != nullptr)
        std::setvbuf(wav.file, wav.buffer, _IOFBF, writeBufferBytes);
    // In stereo this is 2 × 16 / 8 = 4 bytes per frame, which gives a byte rate of 44,100 × 4 =
    // 176,400.
    const uint16_t blockAlign = uint16_t(channels * bitsPerSample / 8);
    putTag(wav, "RIFF");
    put32(wav, headerBytesAfterRiffSize + expectedBytes);
    putTag(wav, "WAVE");
    putTag(wav, "fmt ");
    put32(wav, fmtChunkSize);
    put16(wav, wavFormatPcm);
    put16(wav, uint16_t(channels));
    put32(wav, uint32_t(rate));
    put32(wav, uint32_t(rate) * blockAlign);
    put16(wav, blockAlign);
    put16(wav, bitsPerSample);
    putTag(wav, "data");
    put32(wav, expectedBytes);
    // closeWav closes the file and frees the buffer, and failed stays set, so the caller gets
    // false.
    if (wav.failed)
        closeWav(wav);
    return !wav.failed;
}

void writeWavFrames(WavWriter& wav, const int16_t* samples, int32_t frames)
{
    const int32_t count = frames * wav.channels;
    // Checks the byte order at run time by reading the first byte of the value 1.
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    if (first == 1) {
        // A little-endian machine holds the samples as the file does.
        if (std::fwrite(samples, sizeof *samples, size_t(count), wav.file) != size_t(count))
            wav.failed = true;
    } else {
        // Swapped samples are collected here and written 2,048 at a time, and whatever is left is
        // flushed at the last sample.
        unsigned char buffer[4096];
        int32_t filled = 0;
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t v = uint16_t(samples[i]);
            buffer[filled++] = uint8_t(v);
            buffer[filled++] = uint8_t(v >> 8);
            if (filled == int32_t(sizeof buffer) || i + 1 == count) {
                if (std::fwrite(buffer, 1, size_t(filled), wav.file) != size_t(filled))
                    wav.failed = true;
                filled = 0;
            }
        }
    }
    wav.dataBytes += uint32_t(count) * 2;
}

bool closeWav(WavWriter& wav)
{
    if (wav.file == nullptr)
        return false;
    // The header is patched only when the counts differ, so a pipe that receives exactly the
    // expected frames is never sought.
    if (wav.dataBytes != wav.headerDataBytes) {
        if (std::fseek(wav.file, riffSizeOffset, SEEK_SET) == 0)
            put32(wav, headerBytesAfterRiffSize + wav.dataBytes);
        else
            wav.failed = true;
        if (std::fseek(wav.file, dataSizeOffset, SEEK_SET) == 0)
            put32(wav, wav.dataBytes);
        else
            wav.failed = true;
    }
    if (std::fclose(wav.file) != 0)
        wav.failed = true;
    wav.file = nullptr;
    // The buffer is freed only after fclose, because the stream uses it until it is closed.
    std::free(wav.buffer);
    wav.buffer = nullptr;
    return !wav.failed;
}
