// Opening the embedded song resource.
#include "music/resource_source.h"

#include "platform/resources.h"

// A text name or a failed lookup leaves bytes empty, so an empty memory file opens.
void* resourceOpen(ModuleName name)
{
    ResourceBytes bytes{nullptr, 0};
    if (name.text == nullptr)
        findResource(resourceTypeModule, name.id, &bytes);
    return openMemoryFile(bytes.data, bytes.size);
}
