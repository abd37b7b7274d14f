// The stream layer over the installed file callbacks.
#include "music/source.h"

FileCallbacks fileCallbacks = {};

void setFileCallbacks(OpenCallback open, CloseCallback close, ReadCallback read,
                      SeekCallback seek, TellCallback tell)
{
    if (open && close && read && seek && tell)
        fileCallbacks = FileCallbacks{open, close, read, seek, tell};
    else
        fileCallbacks = FileCallbacks{};
}

bool fileCallbacksInstalled()
{
    return fileCallbacks.open != nullptr;
}

ModuleStream* streamOpen(ModuleName name)
{
    if (!fileCallbacksInstalled())
        return nullptr;
    ModuleStream* stream = new ModuleStream{};
    stream->handle = fileCallbacks.open(name);
    if (stream->handle == nullptr) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void streamClose(ModuleStream* stream)
{
    if (stream == nullptr)
        return;
    if (fileCallbacks.close)
        fileCallbacks.close(stream->handle);
    delete stream;
}

int32_t streamRead(void* buffer, int32_t count, ModuleStream* stream)
{
    if (stream == nullptr || fileCallbacks.read == nullptr)
        return 0;
    return fileCallbacks.read(buffer, count, stream->handle);
}

void streamSeek(ModuleStream* stream, int32_t offset, uint8_t origin)
{
    if (stream == nullptr || fileCallbacks.seek == nullptr)
        return;
    fileCallbacks.seek(stream->handle, offset, origin);
}

int32_t streamTell(ModuleStream* stream)
{
    if (stream == nullptr || fileCallbacks.tell == nullptr)
        return 0;
    return fileCallbacks.tell(stream->handle);
}
