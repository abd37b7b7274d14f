// The resource-backed file callbacks: the song is read from the executable's
// own "MODULE" resources. Install them with
//   setFileCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
#pragma once

#include "music/memory_file.h"
#include "music/source.h"

// Opens the "MODULE" resource with the name's integer id. Never fails: a
// missing resource (or a text name) gives an empty file.
void* resourceOpen(ModuleName name);
