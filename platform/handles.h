// Opaque handles of the window layer (HINSTANCE, HWND, HDC, HGLRC on Windows;
// the backend's own records elsewhere). Null when not held.
#pragma once

using InstanceHandle = void*;
using WindowHandle = void*;
using DeviceContextHandle = void*;
using RenderContextHandle = void*;
