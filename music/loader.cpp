// Reading XM files: header, packed patterns, instruments and delta-coded
// samples, each field read little-endian and every count checked before
// anything is made from it.
#include "music/loader.h"

#include "music/mixer.h"
#include "music/player.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

Sample emptySample = {};

namespace {

constexpr char xmSignature[] = "Extended Module: ";
constexpr int32_t signatureLength = 17;
constexpr int32_t versionOffset = 58;
constexpr uint16_t currentXmVersion = 0x0104;
constexpr int32_t headerSizeOffset = 60;
constexpr int32_t patternHeaderSkip = 5;    // header length and packing type
constexpr int32_t instrumentNameSkip = 23;  // name and type
constexpr int32_t sampleNameSkip = 22;
constexpr int32_t orderTableOffset = 80;
// A reserved byte of 0xAD marks 4-bit ADPCM sample data, an extension of
// other trackers that this player does not decode.
constexpr uint8_t adpcmMarker = 0xAD;
constexpr int32_t missingPatternRows = 64;
constexpr uint8_t fileKeyOff = 97;
constexpr uint8_t packedCellFlag = 0x80;
constexpr uint8_t sampleTypeForward = 0x01;
constexpr uint8_t sampleTypePingPong = 0x02;
constexpr uint8_t sampleType16Bit = 0x10;

// The stream being read, with a note of whether a read came up short.
struct XmReader {
    ModuleStream* stream;
    int32_t size;
    bool truncated;
};

bool reject(LoadError* error, const char* format, ...)
{
    if (error != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(error->reason, sizeof error->reason, format, args);
        va_end(args);
    }
    return false;
}

// Files of XM versions before 1.04 lay out their patterns and instruments
// differently. Every version is read the same way; when such a file then
// fails, its version is likely why, and the reason says so.
bool noteOlderVersion(LoadError* error, uint16_t version)
{
    if (error != nullptr && version < currentXmVersion) {
        const size_t used = std::strlen(error->reason);
        std::snprintf(error->reason + used, sizeof error->reason - used,
                      " (an XM version %d.%02x file, older than 1.04)", version >> 8, version & 0xFF);
    }
    return false;
}

// Reads n bytes; missing bytes read as zero and mark the reader truncated.
void readBytes(XmReader& reader, void* dest, int32_t n)
{
    int32_t got = streamRead(dest, n, reader.stream);
    if (got < 0)
        got = 0;
    if (got < n) {
        std::memset(static_cast<uint8_t*>(dest) + got, 0, size_t(n - got));
        reader.truncated = true;
    }
}

uint8_t read8(XmReader& reader)
{
    uint8_t b = 0;
    readBytes(reader, &b, 1);
    return b;
}

uint16_t read16(XmReader& reader)
{
    uint8_t b[2];
    readBytes(reader, b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t read32(XmReader& reader)
{
    uint8_t b[4];
    readBytes(reader, b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void skipBytes(XmReader& reader, int32_t n)
{
    uint8_t scratch[32];
    while (n > 0) {
        int32_t chunk = std::min<int32_t>(n, int32_t(sizeof scratch));
        readBytes(reader, scratch, chunk);
        n -= chunk;
    }
}

int32_t position(XmReader& reader)
{
    return streamTell(reader.stream);
}

int32_t remainingBytes(XmReader& reader)
{
    return std::max<int32_t>(0, reader.size - position(reader));
}

// Seeks to an absolute offset, stopping at the end of the file.
void seekTo(XmReader& reader, int64_t offset)
{
    offset = std::clamp<int64_t>(offset, 0, reader.size);
    streamSeek(reader.stream, int32_t(offset), seekFromStart);
}

void decodeCell(XmReader& reader, NoteCell& cell)
{
    uint8_t first = read8(reader);
    if (first & packedCellFlag) {
        if (first & 0x01) cell.note = read8(reader);
        if (first & 0x02) cell.instrument = read8(reader);
        if (first & 0x04) cell.volume = read8(reader);
        if (first & 0x08) cell.effect = read8(reader);
        if (first & 0x10) cell.param = read8(reader);
    } else {
        cell.note = first;
        cell.instrument = read8(reader);
        cell.volume = read8(reader);
        cell.effect = read8(reader);
        cell.param = read8(reader);
    }
    if (cell.note == fileKeyOff)
        cell.note = noteKeyOff;
    else if (cell.note > highestNote && cell.note != noteKeyOff)
        cell.note = 0;  // no such note: the cell plays as if it had none
    if (cell.instrument > maxInstruments)
        cell.instrument = 0;
}

bool readPatterns(XmReader& reader, Module& module, int32_t filePatterns, LoadError* error)
{
    const int32_t channels = module.channelCount;
    for (int32_t p = 0; p < filePatterns; ++p) {
        skipBytes(reader, patternHeaderSkip);
        uint16_t rows = read16(reader);
        uint16_t packedSize = read16(reader);
        if (reader.truncated)
            return reject(error, "truncated in the header of pattern %d", p);
        if (rows > maxPatternRows)
            return reject(error, "pattern %d has %u rows (at most %d)", p, rows, maxPatternRows);
        const int32_t cellCount = int32_t(rows) * channels;
        // Every packed cell takes at least one byte.
        if (packedSize != 0 && cellCount > remainingBytes(reader))
            return reject(error, "truncated in the cells of pattern %d", p);
        Pattern& pattern = module.patterns[size_t(p)];
        pattern.rowCount = rows;
        pattern.cells.assign(size_t(cellCount), NoteCell{});
        if (packedSize != 0) {
            for (NoteCell& cell : pattern.cells)
                decodeCell(reader, cell);
            if (reader.truncated)
                return reject(error, "truncated in the cells of pattern %d", p);
        }
    }
    for (int32_t p = filePatterns; p < module.usedPatternCount; ++p) {
        Pattern& pattern = module.patterns[size_t(p)];
        pattern.rowCount = missingPatternRows;
        pattern.cells.assign(size_t(missingPatternRows * channels), NoteCell{});
    }
    return true;
}

void readEnvelope(XmReader& reader, EnvelopePoint* points)
{
    for (int i = 0; i < envelopePoints; ++i) {
        points[i].x = read16(reader);
        points[i].y = read16(reader);
    }
}

void readInstrumentHeader(XmReader& reader, Instrument& instrument)
{
    read32(reader);  // sample header size: taken to be 40
    readBytes(reader, instrument.noteSampleMap, notesPerInstrument);
    readEnvelope(reader, instrument.volumeEnvelope);
    readEnvelope(reader, instrument.panningEnvelope);
    instrument.volumePointCount = read8(reader);
    instrument.panningPointCount = read8(reader);
    instrument.volumeSustainPoint = read8(reader);
    instrument.volumeLoopStart = read8(reader);
    instrument.volumeLoopEnd = read8(reader);
    instrument.panningSustainPoint = read8(reader);
    instrument.panningLoopStart = read8(reader);
    instrument.panningLoopEnd = read8(reader);
    instrument.volumeEnvelopeType = read8(reader);
    instrument.panningEnvelopeType = read8(reader);
    instrument.vibratoType = read8(reader);
    instrument.vibratoSweep = read8(reader);
    instrument.vibratoDepth = read8(reader);
    instrument.vibratoRate = read8(reader);
    instrument.fadeout = uint16_t(read16(reader) * 2);
    if (instrument.volumePointCount < 2)
        instrument.volumeEnvelopeType = 0;
    if (instrument.panningPointCount < 2)
        instrument.panningEnvelopeType = 0;
}

// Reads one 40-byte sample header. Returns the sample's data size in the
// file, in bytes; sets *adpcm for compressed data.
uint32_t readSampleHeader(XmReader& reader, Sample& sample, bool* adpcm)
{
    sample.length = read32(reader);
    sample.loopStart = read32(reader);
    sample.loopLength = read32(reader);
    sample.volume = read8(reader);
    sample.finetune = int8_t(read8(reader));
    const uint32_t fileBytes = sample.length;
    sample.bits = 8;
    sample.loopMode = loopModeNone;
    uint8_t type = read8(reader);
    if (type & sampleTypeForward)
        sample.loopMode = loopModeForward;
    if (type & sampleTypePingPong)
        sample.loopMode = loopModePingPong;
    if (type & sampleType16Bit)
        sample.bits = 16;
    if (sample.loopMode == loopModeNone) {
        sample.loopStart = 0;
        sample.loopLength = sample.length;
    }
    if (sample.bits == 16) {
        sample.length /= 2;
        sample.loopStart /= 2;
        sample.loopLength /= 2;
    }
    if (sample.loopLength == 0) {
        sample.loopStart = 0;
        sample.loopLength = sample.length;
        sample.loopMode = loopModeNone;
    }
    sample.panning = read8(reader);
    sample.relativeNote = int8_t(read8(reader));
    if (read8(reader) == adpcmMarker)
        *adpcm = true;
    skipBytes(reader, sampleNameSkip);
    return fileBytes;
}

}  // namespace

void fitLoopToSample(Sample& sample)
{
    if (sample.loopMode != loopModeNone) {
        if (sample.loopStart >= sample.length || sample.loopLength == 0) {
            sample.loopMode = loopModeNone;
        } else if (uint64_t(sample.loopStart) + sample.loopLength > sample.length) {
            sample.loopLength = sample.length - sample.loopStart;
        }
    }
    if (sample.loopMode == loopModeNone) {
        sample.loopStart = 0;
        sample.loopLength = sample.length;
    }
}

namespace {

// Reads, widens and delta-decodes one sample's data and writes its loop
// guard. Data cut short by the end of the file shortens the sample.
void readSampleData(XmReader& reader, Sample& sample, uint32_t fileBytes)
{
    const uint32_t bytesPerSample = sample.bits / 8u;
    const uint32_t available = std::min<uint32_t>(fileBytes, uint32_t(remainingBytes(reader)));
    if (available < fileBytes)
        sample.length = std::min<uint32_t>(sample.length, available / bytesPerSample);
    fitLoopToSample(sample);
    if (sample.length == 0) {
        seekTo(reader, int64_t(position(reader)) + available);
        return;
    }
    const uint32_t dataBytes = sample.length * bytesPerSample;
    int16_t* data = new int16_t[sampleDataLength(sample.length)]();
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data);
    readBytes(reader, bytes, int32_t(dataBytes));
    if (sample.bits == 8) {
        // Each byte becomes the high byte of a 16-bit sample; backwards so
        // that no byte is overwritten before it is widened.
        for (uint32_t i = sample.length; i-- > 0;)
            data[i] = int16_t(uint16_t(bytes[i]) << 8);
        sample.bits = 16;
    } else {
        for (uint32_t i = 0; i < sample.length; ++i)
            data[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    uint16_t sum = 0;
    for (uint32_t i = 0; i < sample.length; ++i) {
        sum = uint16_t(sum + uint16_t(data[i]));
        data[i] = int16_t(sum);
    }
    // A 16-bit sample of an odd byte count: its last byte belongs to it, not
    // to the next sample.
    if (available > dataBytes)
        seekTo(reader, int64_t(position(reader)) + (available - dataBytes));
    const uint32_t loopEnd = sample.loopStart + sample.loopLength;
    if (sample.loopMode == loopModePingPong)
        data[loopEnd] = data[loopEnd - 1];
    else if (sample.loopMode == loopModeForward)
        data[loopEnd] = data[sample.loopStart];
    sample.data = data;
    prepareSample(sample);
}

// A file that ends among its instruments still plays: trackers drop
// trailing empty instruments, and missing bytes read as zero, which makes
// the instruments from there on empty and cuts a sample's data short.
bool readInstruments(XmReader& reader, Module& module, LoadError* error)
{
    module.instruments.assign(size_t(module.instrumentCount), Instrument{});
    for (Instrument& instrument : module.instruments)
        std::fill(std::begin(instrument.samples), std::end(instrument.samples), &emptySample);
    for (int32_t i = 0; i < module.instrumentCount; ++i) {
        Instrument& instrument = module.instruments[size_t(i)];
        const int64_t start = position(reader);
        const int64_t headerEnd = start + read32(reader);
        streamSeek(reader.stream, instrumentNameSkip, seekFromCurrent);
        const uint16_t count = read16(reader);
        if (count > samplesPerInstrument)
            return reject(error, "instrument %d has %u samples (at most %d)", i + 1, count,
                          samplesPerInstrument);
        instrument.sampleCount = count;
        if (count == 0) {
            seekTo(reader, headerEnd);
            continue;
        }
        readInstrumentHeader(reader, instrument);
        seekTo(reader, headerEnd);
        uint32_t fileBytes[samplesPerInstrument];
        bool adpcm = false;
        for (int s = 0; s < count; ++s) {
            Sample* sample = new Sample{};
            instrument.samples[s] = sample;
            fileBytes[s] = readSampleHeader(reader, *sample, &adpcm);
        }
        if (adpcm)
            return reject(error, "instrument %d has ADPCM-compressed samples (not supported)", i + 1);
        for (int s = 0; s < count; ++s) {
            Sample& sample = *instrument.samples[s];
            if (sample.length != 0)
                readSampleData(reader, sample, fileBytes[s]);
            else
                fitLoopToSample(sample);
        }
    }
    return true;
}

}  // namespace

bool readXmModule(Module* module, ModuleStream* stream, LoadError* error)
{
    if (module == nullptr || stream == nullptr)
        return reject(error, "no file");
    XmReader reader{stream, 0, false};
    streamSeek(stream, 0, seekFromEnd);
    reader.size = std::max<int32_t>(0, streamTell(stream));

    char signature[signatureLength];
    streamSeek(stream, 0, seekFromStart);
    readBytes(reader, signature, signatureLength);
    if (reader.truncated || std::memcmp(signature, xmSignature, signatureLength) != 0)
        return reject(error, "not an XM file (bad signature)");

    module->tickFunction = playerTick;
    module->initialGlobalVolume = 64;

    seekTo(reader, versionOffset);
    const uint16_t version = read16(reader);
    const uint32_t headerSize = read32(reader);
    uint16_t songLength = read16(reader);
    uint16_t restartPosition = read16(reader);
    const uint16_t channelCount = read16(reader);
    const uint16_t filePatterns = read16(reader);
    const uint16_t instrumentCount = read16(reader);
    module->flags = read16(reader);
    module->defaultSpeed = int16_t(read16(reader));
    module->defaultBpm = int16_t(read16(reader));
    readBytes(reader, module->orderTable, orderTableSize);
    // Order entries beyond the song's length are never played: a short file
    // (or a short header) may leave them out.
    if (reader.size < orderTableOffset + std::min<int32_t>(songLength, orderTableSize))
        return reject(error, "truncated in the song header");
    reader.truncated = false;

    if (channelCount == 0 || channelCount > maxChannels)
        return reject(error, "%u channels (1 to %d can play)", channelCount, maxChannels);
    if (instrumentCount > maxInstruments)
        return reject(error, "%u instruments (at most %d)", instrumentCount, maxInstruments);
    if (filePatterns > maxFilePatterns)
        return reject(error, "%u patterns (at most %d)", filePatterns, maxFilePatterns);
    if (songLength == 0)
        return reject(error, "the order list is empty");
    // The order table holds 256 entries; a longer song plays those.
    songLength = std::min<uint16_t>(songLength, orderTableSize);
    if (restartPosition >= songLength)
        restartPosition = 0;
    if (module->defaultBpm < 1)
        module->defaultBpm = defaultBpmForZero;

    module->songLength = int16_t(songLength);
    module->restartPosition = int16_t(restartPosition);
    module->channelCount = int16_t(channelCount);
    module->instrumentCount = int16_t(instrumentCount);
    seekTo(reader, int64_t(headerSizeOffset) + headerSize);

    int32_t highestPattern = -1;
    for (int32_t i = 0; i < songLength; ++i)
        highestPattern = std::max<int32_t>(highestPattern, module->orderTable[i]);
    module->usedPatternCount = highestPattern + 1;
    module->patternCount = std::max<int32_t>(module->usedPatternCount, filePatterns);
    module->patterns.resize(size_t(module->patternCount));

    if (!readPatterns(reader, *module, filePatterns, error) || !readInstruments(reader, *module, error))
        return noteOlderVersion(error, version);
    return true;
}

namespace {

// Reads the song from the stream and closes it.
Module* loadFromStream(ModuleStream* stream, LoadError* error)
{
    if (stream == nullptr) {
        reject(error, "cannot be opened");
        return nullptr;
    }
    Module* module = new Module{};
    bool loaded = readXmModule(module, stream, error);
    streamClose(stream);
    if (!loaded) {
        // A rejected file was never played: release it without stopping
        // whatever the output plays.
        releaseModule(module);
        return nullptr;
    }
    return module;
}

}  // namespace

Module* loadModule(ModuleName name, LoadError* error)
{
    return loadFromStream(streamOpen(name), error);
}

Module* loadModuleFromMemory(const uint8_t* data, size_t size, LoadError* error)
{
    // A stream position is a signed 32-bit value: larger inputs do not fit.
    if (size > size_t(INT32_MAX)) {
        reject(error, "too large for a song (2 GiB or more)");
        return nullptr;
    }
    return loadFromStream(streamOpenMemory(data, int32_t(size)), error);
}

void releaseModule(Module* module)
{
    if (module == nullptr)
        return;
    for (Instrument& instrument : module->instruments) {
        for (Sample*& sample : instrument.samples) {
            if (sample != &emptySample && sample != nullptr) {
                delete[] sample->data;
                delete[] sample->repeatedLoop;
                delete[] sample->dataWords;
                delete[] sample->repeatedWords;
                delete sample;
            }
            sample = &emptySample;
        }
    }
    delete module;
}
