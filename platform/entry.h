// The program's entry. Each backend supplies the platform's entry point
// (main, WinMain) and calls runDemo from it; the command line and whatever
// else the platform passes are not used.
#pragma once

#include <cstdint>

// Runs the demo and returns the process exit code.
int32_t runDemo();
