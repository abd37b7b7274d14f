// The Windows GUI entry. The command line, the instance handle and the show
// command that Windows passes are not used.
#include "platform/entry.h"

#include "platform/win32/win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return int(runDemo());
}
