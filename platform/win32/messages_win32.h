// The Win32 window procedure that hands every message of the demo's class to
// the shell's procedure as a WindowMessage.
#pragma once

#include "platform/window.h"
#include "platform/win32/win32.h"

// The procedure that forwardWindowMessage calls; null passes everything to
// DefWindowProcA.
void setWindowProcedure(WindowProcedure procedure);

// The class's WNDPROC.
LRESULT CALLBACK forwardWindowMessage(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
