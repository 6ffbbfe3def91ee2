// The engine's frame history: a double-ended queue of BufferItem (append at the
// back, drop at the front, index from the oldest) whose storage is sized once,
// at construction, so that the per-frame path never allocates.
#ifndef LUNAVEL_FRAME_QUEUE_H
#define LUNAVEL_FRAME_QUEUE_H

#include <cstddef>
#include <memory>
#include <new>

#include "SmoothAlgo.h"

namespace lunavel {

class FrameQueue {
public:
    FrameQueue() = default;
    explicit FrameQueue(std::size_t capacity) { allocate(capacity); }

    // Sizes the storage and empties the queue; the engine calls it once, while it is built.
    // Returns false, and leaves a queue of capacity 0, when the storage cannot be allocated.
    bool allocate(std::size_t capacity) {
        storage_.reset(capacity > 0 ? new (std::nothrow) BufferItem[capacity] : nullptr);
        capacity_ = storage_ ? capacity : 0;
        clear();
        return capacity_ == capacity;
    }

    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity_; }

    // Index 0 is the oldest item. Callers stay below size().
    const BufferItem& operator[](std::size_t index) const { return storage_[slot(index)]; }
    BufferItem& operator[](std::size_t index) { return storage_[slot(index)]; }
    const BufferItem& back() const { return (*this)[size_ - 1]; }
    BufferItem& back() { return (*this)[size_ - 1]; }

    // Returns false, and stores nothing, when the queue is full.
    bool pushBack(const BufferItem& item) {
        if (size_ == capacity_) {
            return false;
        }
        storage_[slot(size_)] = item;
        ++size_;
        return true;
    }

    // Makes room for one more item at the back and returns its slot, for the caller to fill in
    // place. A full queue gives up its oldest item first. Other items stay where they are.
    // A queue of capacity 0 keeps nothing: its slot lies outside the queue.
    BufferItem& appendSlot() {
        if (capacity_ == 0) {
            return discarded_;
        }
        if (size_ == capacity_) {
            popFront();
        }
        ++size_;
        return storage_[slot(size_ - 1)];
    }

    void popFront() {
        if (size_ == 0) {
            return;
        }
        head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
        --size_;
    }

    void clear() {
        head_ = 0;
        size_ = 0;
    }

private:
    std::size_t slot(std::size_t index) const {
        const std::size_t position = head_ + index;
        return position >= capacity_ ? position - capacity_ : position;
    }

    std::unique_ptr<BufferItem[]> storage_;
    BufferItem discarded_{};
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace lunavel

#endif  // LUNAVEL_FRAME_QUEUE_H
