// The picture pool between the drawing and the encoding thread.
#include "tools/demo-capture/frame_queue.h"

// Must run while no thread is waiting on the queue. It rebuilds every buffer, refills the free
// stack with slots 0 to 3 and clears both flags, so the queue can be reused for a new run.
void resetFrameQueue(FrameQueue& queue, size_t bytes)
{
    std::lock_guard<std::mutex> guard(queue.lock);
    for (int32_t slot = 0; slot < frameQueueDepth; ++slot) {
        queue.buffers[slot].assign(bytes, 0);
        queue.freeSlots[slot] = slot;
    }
    queue.freeCount = frameQueueDepth;
    queue.fullStart = queue.fullCount = 0;
    queue.finished = queue.cancelled = false;
}

int32_t takeFreeFrame(FrameQueue& queue)
{
    std::unique_lock<std::mutex> guard(queue.lock);
    // A cancel wakes the wait as well, and then -1 is returned even if a slot is free.
    queue.changed.wait(guard, [&] { return queue.freeCount > 0 || queue.cancelled; });
    if (queue.cancelled)
        return -1;
    // Free slots form a stack, so the slot most recently given back is taken first.
    return queue.freeSlots[--queue.freeCount];
}

void handOverFrame(FrameQueue& queue, int32_t slot)
{
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        // Appends at the end of the ring. Only frameQueueDepth slots exist, so the ring cannot
        // hold more than it has room for.
        queue.fullSlots[(queue.fullStart + queue.fullCount) % frameQueueDepth] = slot;
        ++queue.fullCount;
    }
    // Notifies after unlocking. One condition serves both sides, so every waiter wakes and
    // rechecks its own predicate.
    queue.changed.notify_all();
}

int32_t takeFullFrame(FrameQueue& queue)
{
    std::unique_lock<std::mutex> guard(queue.lock);
    queue.changed.wait(guard, [&] { return queue.fullCount > 0 || queue.finished || queue.cancelled; });
    // After finish the encoder still drains every full slot. It gets -1 only once the queue is
    // empty, or at once on cancel.
    if (queue.cancelled || queue.fullCount == 0)
        return -1;
    const int32_t slot = queue.fullSlots[queue.fullStart];
    // Wraps round: a start of 3 moves to 0.
    queue.fullStart = (queue.fullStart + 1) % frameQueueDepth;
    --queue.fullCount;
    return slot;
}

void giveBackFrame(FrameQueue& queue, int32_t slot)
{
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.freeSlots[queue.freeCount++] = slot;
    }
    queue.changed.notify_all();
}

void finishFrameQueue(FrameQueue& queue)
{
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.finished = true;
    }
    queue.changed.notify_all();
}

void cancelFrameQueue(FrameQueue& queue)
{
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.cancelled = true;
    }
    queue.changed.notify_all();
}
