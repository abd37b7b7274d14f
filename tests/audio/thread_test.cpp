// The high-priority thread and the sleep.
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <unistd.h>

namespace {

std::atomic<int> runs{0};

void countRun()
{
    runs.fetch_add(1);
}

TEST(PlatformThread, RunsTheEntryOnceAndJoins)
{
    runs = 0;
    PlatformThread* thread = startHighPriorityThread(countRun);
    ASSERT_NE(thread, nullptr);
    joinThread(thread);
    EXPECT_EQ(runs.load(), 1);
}

std::atomic<ThreadPriority> seen{ThreadPriority::normal};
std::atomic<bool> release{false};

void waitForRelease()
{
    while (!release.load())
        sleepMilliseconds(1);
}

// Whatever the process may do, the thread starts; as root (CI) it gets the
// real-time class, elsewhere it may silently stay lower.
TEST(PlatformThread, ReportsThePriorityItWasGranted)
{
    release = false;
    PlatformThread* thread = startHighPriorityThread(waitForRelease);
    ASSERT_NE(thread, nullptr);
    sleepMilliseconds(20);
    const ThreadPriority granted = grantedPriority(thread);
    release = true;
    joinThread(thread);
    if (geteuid() == 0) {
        EXPECT_EQ(granted, ThreadPriority::realTime);
    }
    RecordProperty("priority", int(granted));
}

TEST(PlatformThread, JoiningNullIsHarmless)
{
    joinThread(nullptr);
    EXPECT_EQ(grantedPriority(nullptr), ThreadPriority::normal);
}

TEST(PlatformThread, SleepLastsAtLeastWhatWasAsked)
{
    const auto before = std::chrono::steady_clock::now();
    sleepMilliseconds(5);
    const auto slept = std::chrono::steady_clock::now() - before;
    EXPECT_GE(slept, std::chrono::milliseconds(5));
}

} // namespace
