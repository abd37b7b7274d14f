// Keeps every core busy from a child process at normal priority, to show
// that the mixing thread keeps up on a loaded machine.
#pragma once

#include <sys/types.h>

// Starts one spinning child process per core; returns their ids.
struct CpuBurner {
    pid_t children[16];
    int count;
};

CpuBurner startCpuBurner();

// Ends the children started by startCpuBurner (by their ids) and reaps them.
void stopCpuBurner(CpuBurner* burner);
