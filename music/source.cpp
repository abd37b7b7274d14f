// The stream layer over the installed file callbacks, or over bytes in memory.
#include "music/source.h"

#include "music/memory_file.h"

// Every stream that streamOpen creates points at this one process-wide set, so replacing the set
// also changes the callbacks of streams already open.
FileCallbacks fileCallbacks = {};

namespace {

// A stream over bytes is open from the start: its set needs no open.
const FileCallbacks memoryFileCallbacks = {nullptr, resourceClose, resourceRead, resourceSeek, resourceTell};

}  // namespace

void setFileCallbacks(OpenCallback open, CloseCallback close, ReadCallback read,
                      SeekCallback seek, TellCallback tell)
{
    // A partial set would leave some stream operations without a callback, so any null clears all
    // five slots.
    if (open && close && read && seek && tell)
        fileCallbacks = FileCallbacks{open, close, read, seek, tell};
    else
        fileCallbacks = FileCallbacks{};
}

bool fileCallbacksInstalled()
{
    // Checking open alone is enough because setFileCallbacks fills either all five slots or none.
    return fileCallbacks.open != nullptr;
}

ModuleStream* streamOpen(ModuleName name)
{
    if (!fileCallbacksInstalled())
        return nullptr;
    ModuleStream* stream = new ModuleStream{};
    stream->handle = fileCallbacks.open(name);
    stream->callbacks = &fileCallbacks;
    // A null handle means the open failed, so the new stream is freed and the caller gets null
    // rather than a stream without a handle.
    if (stream->handle == nullptr) {
        delete stream;
        return nullptr;
    }
    return stream;
}

ModuleStream* streamOpenMemory(const uint8_t* data, int32_t size)
{
    // The memory set has no open callback, so the handle comes straight from openMemoryFile and
    // the installed set is never consulted.
    return new ModuleStream{openMemoryFile(data, size), &memoryFileCallbacks};
}

void streamClose(ModuleStream* stream)
{
    if (stream == nullptr)
        return;
    if (stream->callbacks->close)
        stream->callbacks->close(stream->handle);
    delete stream;
}

int32_t streamRead(void* buffer, int32_t count, ModuleStream* stream)
{
    if (stream == nullptr || stream->callbacks->read == nullptr)
        return 0;
    return stream->callbacks->read(buffer, count, stream->handle);
}

void streamSeek(ModuleStream* stream, int32_t offset, uint8_t origin)
{
    if (stream == nullptr || stream->callbacks->seek == nullptr)
        return;
    stream->callbacks->seek(stream->handle, offset, origin);
}

int32_t streamTell(ModuleStream* stream)
{
    if (stream == nullptr || stream->callbacks->tell == nullptr)
        return 0;
    return stream->callbacks->tell(stream->handle);
}
