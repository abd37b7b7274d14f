// Resources from the executable's own resource section (resources/demo.rc).
#include "platform/resources.h"

#include "platform/win32/win32.h"

#include <cstring>

// No table on Windows: the resource compiler put everything in the image.
// Defined empty so that code which names the table still links.
const EmbeddedResource embeddedResources[1] = {{"", -1, nullptr, 0}};
const int embeddedResourceCount = 0;

namespace {

// Standard resource types are numbers in the image, not names: "BITMAP" is
// RT_BITMAP (its bytes start at the BITMAPINFOHEADER, without the file
// header of a .bmp file) and "ICON" the icon group. Custom types such as
// "MODULE" stay names.
LPCSTR nativeResourceType(const char* type)
{
    if (std::strcmp(type, resourceTypeBitmap) == 0)
        return MAKEINTRESOURCEA(2);   // RT_BITMAP
    if (std::strcmp(type, "ICON") == 0)
        return MAKEINTRESOURCEA(14);  // RT_GROUP_ICON
    return type;
}

} // namespace

bool findResource(const char* type, int id, ResourceBytes* bytes)
{
    *bytes = ResourceBytes{nullptr, 0};
    if (type == nullptr || id <= 0 || id > 0xFFFF)
        return false;
    // No module handle: the executable itself. The data stays mapped for the
    // life of the process and is never released.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), nativeResourceType(type));
    if (found == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return false;
    *bytes = ResourceBytes{static_cast<const uint8_t*>(data), int32_t(SizeofResource(nullptr, found))};
    return true;
}
