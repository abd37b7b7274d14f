// Busy child processes, one per core.
#include "tests/audio/cpu_burner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

CpuBurner startCpuBurner()
{
    CpuBurner burner{};
    // Clamped to 1..16 to fit children: a failed lookup (-1) gives one child, and 32 cores give
    // 16.
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1)
        cores = 1;
    if (cores > 16)
        cores = 16;
    for (long i = 0; i < cores; ++i) {
        const pid_t child = fork();
        // The child spins forever and never returns; volatile keeps the loop from being optimised
        // away.
        if (child == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        // A failed fork is skipped, so count can end below cores.
        if (child > 0)
            burner.children[burner.count++] = child;
    }
    return burner;
}

void stopCpuBurner(CpuBurner* burner)
{
    for (int i = 0; i < burner->count; ++i)
        kill(burner->children[i], SIGKILL);
    for (int i = 0; i < burner->count; ++i)
        waitpid(burner->children[i], nullptr, 0);
    burner->count = 0;
}
