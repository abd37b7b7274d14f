// Bitmap resources as DIB sections: LoadImageA with LR_CREATEDIBSECTION keeps
// the stored layout (bottom row first, blue-green-red, rows padded to 4).
#include "platform/bitmaps.h"

#include "platform/win32/win32.h"

namespace {
constexpr WORD bgrBitsPerPixel = 24;
} // namespace

bool loadBitmapPixels(int resourceId, BitmapPixels* bitmap)
{
    *bitmap = BitmapPixels{0, 0, nullptr, nullptr};
    if (resourceId <= 0 || resourceId > 0xFFFF)
        return false;
    // Width and height 0: the bitmap's own size.
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP,
                              0, 0, LR_CREATEDIBSECTION);
    if (image == nullptr)
        return false;
    HBITMAP handle = static_cast<HBITMAP>(image);
    BITMAP info{};
    if (GetObjectA(handle, sizeof info, &info) == 0 || info.bmBits == nullptr ||
        info.bmBitsPixel != bgrBitsPerPixel || info.bmPlanes != 1) {
        DeleteObject(handle);
        return false;
    }
    *bitmap = BitmapPixels{int32_t(info.bmWidth), int32_t(info.bmHeight),
                           static_cast<const uint8_t*>(info.bmBits), handle};
    return true;
}

void releaseBitmapPixels(BitmapPixels* bitmap)
{
    if (bitmap->handle != nullptr)
        DeleteObject(static_cast<HBITMAP>(bitmap->handle));
    *bitmap = BitmapPixels{0, 0, nullptr, nullptr};
}
