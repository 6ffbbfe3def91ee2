/*
 * Drives a fixed-capacity ring of buffered frames, telling its items apart by the frameIndex
 * written into them. appendSlot returns a reference to be filled in place and gives up the oldest
 * item when the ring is full, while pushBack refuses in that state. indices reads the items back
 * oldest first, whatever their position in the ring.
 */
#include "common/FrameQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using lunavel::FrameQueue;

std::vector<int64_t> indices(const FrameQueue& queue) {
    std::vector<int64_t> result;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        result.push_back(queue[i].smoothInfo.frameIndex);
    }
    return result;
}

TEST(FrameQueue, KeepsOrderAcrossTheRingsWrapAndDropsTheOldestWhenFull) {
    FrameQueue queue(3);
    for (int64_t i = 1; i <= 3; ++i) {
        queue.appendSlot().smoothInfo.frameIndex = i;
    }
    const BufferItem* newest = &queue.back();
    queue.popFront();
    queue.appendSlot().smoothInfo.frameIndex = 4;
    EXPECT_EQ(indices(queue), (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(newest->smoothInfo.frameIndex, 3) << "items stay in place while others come and go";
    queue.appendSlot().smoothInfo.frameIndex = 5;
    EXPECT_EQ(indices(queue), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_FALSE(queue.pushBack(BufferItem{}));
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.capacity(), 3u);
}

TEST(FrameQueue, ZeroCapacityKeepsNothingAndStaysSafe) {
    FrameQueue sized(0);
    FrameQueue unsized;
    for (FrameQueue* queue : {&sized, &unsized}) {
        SCOPED_TRACE(queue == &sized ? "capacity 0" : "never allocated");
        // Even without storage appendSlot must return something writable, since callers fill the
        // slot without a check. With size and capacity both 0, the queue is empty and full at
        // once.
        queue->appendSlot().smoothInfo.frameIndex = 1;
        queue->appendSlot().smoothInfo.frameIndex = 2;
        EXPECT_TRUE(queue->empty());
        EXPECT_TRUE(queue->full());
        EXPECT_FALSE(queue->pushBack(BufferItem{}));
        queue->popFront();
        EXPECT_EQ(queue->size(), 0u);
    }
}

}  // namespace
