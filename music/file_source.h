// File callbacks over files on disk, for the command-line tools. Install with
// installDiskFileCallbacks(); the name's text is the path.
#pragma once

#include "music/source.h"

// Opens the file at name.text for reading; null when it cannot be opened or
// when the name has no text.
void* diskFileOpen(ModuleName name);
void diskFileClose(void* handle);
int32_t diskFileRead(void* buffer, int32_t count, void* handle);
// Seeks as the resource files do: clamped to the start and the end.
int32_t diskFileSeek(void* handle, int32_t offset, uint8_t origin);
int32_t diskFileTell(void* handle);

// Installs the five disk-file callbacks.
void installDiskFileCallbacks();
