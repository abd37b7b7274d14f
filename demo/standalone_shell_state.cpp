// The shell's state record for programs that run the demo without the shell
// (the capture tool, tests, benchmarks): the timeline sets its demoDone.
#include "shell/shell_state.h"

ShellState shell{{}, true, false, 0, nullptr, nullptr, nullptr, nullptr};
