// The events of a run as report.html carries them to the engine in the page: frames, resets and engine starts
// (with the creation values a log showed), packed small. A frame record holds a mask and only those of its
// 32-bit words that differ from the frame before it with its frameIndex one higher.
#ifndef LUNAVEL_REPLAY_PAGE_CAPTURE_H
#define LUNAVEL_REPLAY_PAGE_CAPTURE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "read/Input.h"

namespace lunavel::replay {

class CaptureWriter {
public:
    CaptureWriter();
    void add(const replay::Event& event);
    // The whole capture, its event count filled in.
    std::string bytes() const;

private:
    std::string bytes_;
    uint32_t events_ = 0;
    SmoothInfo previous_{};
};

// Reads a capture event by event; events carry no log line and no logged result.
class CaptureReader {
public:
    CaptureReader(const uint8_t* data, std::size_t size);
    // The next event; false at the end, or at the first byte that does not read (damaged() then tells).
    bool next(replay::Event& event);
    bool damaged() const { return damaged_; }
    uint32_t events() const { return events_; }
    uint32_t eventsRead() const { return read_; }

private:
    bool read(void* out, std::size_t size);

    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    uint32_t events_ = 0;
    uint32_t read_ = 0;
    bool damaged_ = false;
    SmoothInfo previous_{};
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_PAGE_CAPTURE_H
