// The mixing thread: CreateThread at THREAD_PRIORITY_TIME_CRITICAL, and Sleep.
#include "platform/thread.h"

#include "platform/win32/win32.h"

#include <atomic>

struct PlatformThread {
    HANDLE handle;
    void (*entry)();
    std::atomic<ThreadPriority> priority{ThreadPriority::normal};
};

namespace {

// Thread body: the entry, with no argument of its own.
DWORD WINAPI runThread(LPVOID argument)
{
    static_cast<PlatformThread*>(argument)->entry();
    return 0;
}

} // namespace

PlatformThread* startHighPriorityThread(void (*entry)())
{
    PlatformThread* thread = new PlatformThread;
    thread->entry = entry;
    // Default stack size, running at once; the priority is raised right after.
    DWORD id = 0;
    thread->handle = CreateThread(nullptr, 0, runThread, thread, 0, &id);
    if (thread->handle == nullptr) {
        delete thread;
        return nullptr;
    }
    if (SetThreadPriority(thread->handle, THREAD_PRIORITY_TIME_CRITICAL))
        thread->priority.store(ThreadPriority::realTime, std::memory_order_relaxed);
    return thread;
}

void joinThread(PlatformThread* thread)
{
    if (thread == nullptr)
        return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

ThreadPriority grantedPriority(const PlatformThread* thread)
{
    return thread ? thread->priority.load(std::memory_order_relaxed) : ThreadPriority::normal;
}

void sleepMilliseconds(int32_t milliseconds)
{
    Sleep(milliseconds > 0 ? DWORD(milliseconds) : 0);
}
