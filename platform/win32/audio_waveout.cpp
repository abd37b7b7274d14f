// Wave-out audio: one header flagged begin-loop and end-loop that the device
// plays over and over, and its play position in bytes.
#include "platform/audio.h"

#include "platform/win32/win32.h"

#include <mmsystem.h>

#include <atomic>

namespace {

constexpr WORD pcmChannels = 2;
constexpr WORD pcmBitsPerSample = 16;
// The header loops "forever": the largest loop count there is.
constexpr DWORD loopForever = 0xFFFFFFFFu;
// The device reports a 32-bit byte count; readings are extended to 64 bits.
constexpr uint64_t byteCountSpan = uint64_t(1) << 32;
constexpr uint64_t halfByteCountSpan = byteCountSpan / 2;

struct WaveOutDevice {
    HWAVEOUT handle = nullptr;
    WAVEHDR header{};
    bool headerWritten = false;
    // Bytes played since playAudioLoop, the highest reading so far. Written
    // by whichever thread asks (the mixing thread, a status display).
    std::atomic<uint64_t> playedBytes{0};
};

WaveOutDevice waveOut;

// Extends a 32-bit byte count to 64 bits next to the highest earlier
// reading, and keeps the highest: readings from two threads may cross.
uint64_t notePlayedBytes(uint32_t low)
{
    uint64_t last = waveOut.playedBytes.load(std::memory_order_relaxed);
    for (;;) {
        uint64_t reading = (last & ~(byteCountSpan - 1)) | low;
        if (reading + halfByteCountSpan < last)
            reading += byteCountSpan;  // the device's count wrapped
        else if (reading > last + halfByteCountSpan && reading >= byteCountSpan)
            reading -= byteCountSpan;  // an older reading than the last one
        if (reading <= last)
            return last;
        if (waveOut.playedBytes.compare_exchange_weak(last, reading, std::memory_order_relaxed))
            return reading;
    }
}

} // namespace

bool openAudioDevice(int32_t rate)
{
    closeAudioDevice();
    if (rate <= 0)
        return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = pcmChannels;
    format.nSamplesPerSec = DWORD(rate);
    format.nAvgBytesPerSec = DWORD(rate) * audioBytesPerFrame;
    format.nBlockAlign = audioBytesPerFrame;
    format.wBitsPerSample = pcmBitsPerSample;
    format.cbSize = 0;
    HWAVEOUT handle = nullptr;
    if (waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    waveOut.handle = handle;
    return true;
}

void playAudioLoop(const int16_t* frames, int32_t frameCount)
{
    if (waveOut.handle == nullptr || frames == nullptr || frameCount <= 0)
        return;
    resetAudioDevice();
    WAVEHDR& header = waveOut.header;
    header = WAVEHDR{};
    // The device only reads the buffer; the header's type is not const.
    header.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(frames));
    header.dwBufferLength = DWORD(frameCount) * audioBytesPerFrame;
    header.dwBytesRecorded = 0;
    header.dwUser = 0;
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = loopForever;
    waveOutPrepareHeader(waveOut.handle, &header, sizeof header);
    waveOut.playedBytes.store(0, std::memory_order_relaxed);
    waveOutWrite(waveOut.handle, &header, sizeof header);
    waveOut.headerWritten = true;
}

uint64_t audioPlayPosition()
{
    if (waveOut.handle == nullptr || !waveOut.headerWritten)
        return 0;
    // What the caller wrote into the ring before asking is in memory before
    // the device's mixer reads on.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(waveOut.handle, &time, sizeof time) != MMSYSERR_NOERROR)
        return waveOut.playedBytes.load(std::memory_order_relaxed) / audioBytesPerFrame;
    uint32_t low;
    if (time.wType == TIME_BYTES)
        low = time.u.cb;
    else if (time.wType == TIME_SAMPLES)
        low = uint32_t(time.u.sample) * audioBytesPerFrame;  // same count modulo 2^32
    else
        return waveOut.playedBytes.load(std::memory_order_relaxed) / audioBytesPerFrame;
    return notePlayedBytes(low) / audioBytesPerFrame;
}

void resetAudioDevice()
{
    if (waveOut.handle == nullptr)
        return;
    // The device stops and hands the looping header back before it is
    // unprepared; the caller may then release the buffer.
    waveOutReset(waveOut.handle);
    if ((waveOut.header.dwFlags & WHDR_PREPARED) != 0) {
        waveOutUnprepareHeader(waveOut.handle, &waveOut.header, sizeof waveOut.header);
        waveOut.header.dwFlags &= ~DWORD(WHDR_PREPARED);
    }
    waveOut.headerWritten = false;
    waveOut.playedBytes.store(0, std::memory_order_relaxed);
}

void closeAudioDevice()
{
    if (waveOut.handle == nullptr)
        return;
    resetAudioDevice();
    waveOutClose(waveOut.handle);
    waveOut.handle = nullptr;
}
