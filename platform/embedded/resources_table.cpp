// Resource lookup over the table that the build generates from resources/.
// The table itself is defined by whichever resource library the program
// links (the demo's own, or a test's).
#include "platform/resources.h"

#include <cstring>

extern const EmbeddedResource embeddedResources[];
extern const int embeddedResourceCount;

bool findResource(const char* type, int id, ResourceBytes* bytes)
{
    *bytes = ResourceBytes{nullptr, 0};
    if (type == nullptr)
        return false;
    for (int i = 0; i < embeddedResourceCount; ++i) {
        const EmbeddedResource& r = embeddedResources[i];
        if (r.id == id && std::strcmp(r.type, type) == 0) {
            *bytes = ResourceBytes{r.data, int32_t(r.size)};
            return true;
        }
    }
    return false;
}
