// The XM loader: reads a song through a ModuleStream into a Module with
// unpacked pattern cells, instruments and 16-bit delta-decoded samples.
#pragma once

#include "music/module.h"
#include "music/source.h"

#include <cstddef>

// Limits of what the player can play; a file beyond them is rejected.
inline constexpr int maxChannels = 32;
inline constexpr int maxInstruments = 128;
inline constexpr int maxFilePatterns = 256;
inline constexpr int maxPatternRows = 1024;
inline constexpr int defaultBpmForZero = 125;

// Why a file was rejected: one line, without the file's name.
struct LoadError {
    char reason[160];
};

// Reads the song from the stream into a zeroed module. Returns false when
// the file is rejected, with the reason in *error when given. What was
// made so far stays in the module for releaseModule.
bool readXmModule(Module* module, ModuleStream* stream, LoadError* error = nullptr);

// Opens the name through the installed callbacks and loads the song; null
// when it cannot be opened or is rejected (the reason in *error).
Module* loadModule(ModuleName name, LoadError* error = nullptr);

// Loads the song from size bytes at data, whatever callbacks are installed
// (the bytes are read during the call only); null when it is rejected.
Module* loadModuleFromMemory(const uint8_t* data, size_t size, LoadError* error = nullptr);

// Keeps a sample's loop inside its data: a loop that starts at or beyond
// the end is dropped, one that ends beyond it is cut at the end. A sample
// without a loop gets loopStart 0 and loopLength length.
void fitLoopToSample(Sample& sample);

// Releases the song's memory without touching the output (freeModule, in
// music/output.h, stops the song's play first).
void releaseModule(Module* module);
