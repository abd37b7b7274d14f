// A fixed pool of picture buffers passed between the thread that draws and
// the thread that encodes: the drawer takes a free buffer, fills it and hands
// it over; the encoder takes the oldest full one and gives it back. All
// buffers are made once, so nothing is allocated per frame, and the drawer
// waits when the encoder is a whole pool behind.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

inline constexpr int32_t frameQueueDepth = 4;

struct FrameQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<uint8_t> buffers[frameQueueDepth];
    int32_t freeSlots[frameQueueDepth] = {};
    int32_t freeCount = 0;
    int32_t fullSlots[frameQueueDepth] = {};  // a ring, oldest at fullStart
    int32_t fullStart = 0;
    int32_t fullCount = 0;
    bool finished = false;  // the drawer hands over nothing more
    bool cancelled = false; // either side gave up: everyone stops waiting
};

// Makes the buffers, each bytes long, all free.
void resetFrameQueue(FrameQueue& queue, size_t bytes);

// A free buffer's slot for the drawer; -1 once cancelled.
int32_t takeFreeFrame(FrameQueue& queue);

// The drawer hands a filled slot to the encoder.
void handOverFrame(FrameQueue& queue, int32_t slot);

// The oldest filled slot for the encoder; -1 when finished and empty, or cancelled.
int32_t takeFullFrame(FrameQueue& queue);

// The encoder gives a slot back.
void giveBackFrame(FrameQueue& queue, int32_t slot);

// No more frames will come.
void finishFrameQueue(FrameQueue& queue);

// Stops both sides.
void cancelFrameQueue(FrameQueue& queue);
