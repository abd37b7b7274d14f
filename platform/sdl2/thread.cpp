// POSIX threads with the highest priority the process is allowed: real-time
// FIFO scheduling when permitted, else the lowest nice value permitted.
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

struct PlatformThread {
    pthread_t id;
    void (*entry)();
    std::atomic<ThreadPriority> priority{ThreadPriority::normal};
};

namespace {

// Nice values go from -20 (most favoured) to 19; 0 is the default.
constexpr int mostFavouredNice = -20;

// Raises the calling thread as far as it may go; never fails.
ThreadPriority raiseOwnPriority()
{
    sched_param fifo{};
    fifo.sched_priority = sched_get_priority_max(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0)
        return ThreadPriority::realTime;
    // Without real-time rights a limit (RLIMIT_NICE) may still allow a lower
    // nice value for this thread alone: take the lowest one accepted.
    const pid_t tid = pid_t(syscall(SYS_gettid));
    for (int nice = mostFavouredNice; nice < 0; ++nice) {
        if (setpriority(PRIO_PROCESS, id_t(tid), nice) == 0)
            return ThreadPriority::raised;
    }
    return ThreadPriority::normal;
}

// Thread body: raise the priority, then run the entry.
void* runThread(void* argument)
{
    PlatformThread* thread = static_cast<PlatformThread*>(argument);
    thread->priority.store(raiseOwnPriority(), std::memory_order_relaxed);
    thread->entry();
    return nullptr;
}

} // namespace

PlatformThread* startHighPriorityThread(void (*entry)())
{
    PlatformThread* thread = new PlatformThread;
    thread->entry = entry;
    if (pthread_create(&thread->id, nullptr, runThread, thread) != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void joinThread(PlatformThread* thread)
{
    if (thread == nullptr)
        return;
    pthread_join(thread->id, nullptr);
    delete thread;
}

ThreadPriority grantedPriority(const PlatformThread* thread)
{
    return thread ? thread->priority.load(std::memory_order_relaxed) : ThreadPriority::normal;
}

void sleepMilliseconds(int32_t milliseconds)
{
    timespec remaining{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
