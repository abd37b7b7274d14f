// The shell's one state record, in its start-up state.
#include "shell/shell_state.h"

ShellState shell = {
    {},       // no key held
    true,     // windowActive
    true,     // fullscreen until the user answers otherwise
    0,        // demoDone
    nullptr,  // instanceHandle
    nullptr,  // windowHandle
    nullptr,  // deviceContext
    nullptr,  // renderContext
};
