// Threads for real-time work, and sleeping.
//
// Contract for a backend: startHighPriorityThread runs the entry on a new
// thread at the highest scheduling priority that the process may take. It
// tries the highest first and falls back silently: a process without the
// privilege for real-time scheduling still gets its thread, at whatever
// priority it is allowed (on Windows, time-critical is always granted).
// Windows: CreateThread, then SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL);
// joinThread is WaitForSingleObject and CloseHandle; sleeping is Sleep.
#pragma once

#include <cstdint>

struct PlatformThread;

// How much the priority raise achieved, for diagnostics.
enum class ThreadPriority {
    normal,    // nothing above the default was granted
    raised,    // above the default, below real-time (e.g. a lower nice value)
    realTime,  // the platform's highest class (SCHED_FIFO, time-critical)
};

// Starts entry() on a new thread with raised priority. Returns null when no
// thread could be created.
PlatformThread* startHighPriorityThread(void (*entry)());

// Waits until the thread has ended and releases its record. Null is ignored.
void joinThread(PlatformThread* thread);

// The priority the thread was given once it runs (normal until then).
ThreadPriority grantedPriority(const PlatformThread* thread);

// Suspends the calling thread for at least the given milliseconds.
void sleepMilliseconds(int32_t milliseconds);
