// Message boxes with no owner window (MessageBoxA).
#include "platform/window.h"

#include "platform/win32/win32.h"

namespace {

// The MB_ICON* style of a box's icon.
UINT iconStyle(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::question: return MB_ICONQUESTION;
    case DialogIcon::exclamation: return MB_ICONEXCLAMATION;
    case DialogIcon::stop: return MB_ICONSTOP;
    case DialogIcon::information: return MB_ICONINFORMATION;
    }
    return 0;
}

} // namespace

DialogAnswer askYesNo(const char* text, const char* caption, DialogIcon icon)
{
    // A Yes/No box has no Cancel button; Escape or a failed box give
    // something other than IDYES or IDNO.
    switch (MessageBoxA(nullptr, text, caption, MB_YESNO | iconStyle(icon))) {
    case IDYES: return DialogAnswer::yes;
    case IDNO: return DialogAnswer::no;
    default: return DialogAnswer::other;
    }
}

void showMessage(const char* text, const char* caption, DialogIcon icon)
{
    MessageBoxA(nullptr, text, caption, MB_OK | iconStyle(icon));
}
