/*
 * Packs replay events into a compact byte string and unpacks them again. CaptureWriter and
 * CaptureReader both keep the last frame in previous_ and derive the same prediction from it, so a
 * frame record needs only the words that differ. Events must therefore be read in the order they
 * were added, from the first one on. The layout is the magic, a 4-byte event count, then one tag
 * byte per event with its data; numbers are copied in the machine's own byte order.
 */
#include "write/PageCapture.h"

#include <cstring>

namespace lunavel::replay {

namespace {

constexpr char kMagic[8] = {'L', 'N', 'V', 'C', 'A', 'P', '1', '\n'};
constexpr std::size_t kWords = 22;
enum Tag : uint8_t { kFrame = 0, kReset = 1, kNewEngine = 2, kNewEngineWithValues = 3 };

// Words 0 and 1 hold frameIndex, 2 recordStatus, 3 to 14 eisInfo and 15 to 21 trackingInfo, 22 in
// all. fromWords has to mirror these offsets.
void toWords(const SmoothInfo& info, uint32_t* words) {
    std::memcpy(words, &info.frameIndex, 8);
    std::memcpy(words + 2, &info.recordStatus, 4);
    std::memcpy(words + 3, &info.eisInfo, 48);
    std::memcpy(words + 15, &info.trackingInfo, 28);
}

void fromWords(const uint32_t* words, SmoothInfo& info) {
    std::memcpy(&info.frameIndex, words, 8);
    std::memcpy(&info.recordStatus, words + 2, 4);
    std::memcpy(&info.eisInfo, words + 3, 48);
    std::memcpy(&info.trackingInfo, words + 15, 28);
}

// The frame expected after PREVIOUS: the same with the next frameIndex.
SmoothInfo predicted(SmoothInfo previous) {
    // The addition is unsigned because a signed one would be undefined at the largest index.
    previous.frameIndex = static_cast<int64_t>(static_cast<uint64_t>(previous.frameIndex) + 1u);
    return previous;
}

void append(std::string& out, const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); }

SmoothInfo start() {
    SmoothInfo info{};
    // The prediction for the first frame is then index 0 with everything else zero, which lets
    // such a frame pack into a tag and an empty mask, 5 bytes.
    info.frameIndex = -1;
    return info;
}

}  // namespace

static_assert(sizeof(EisInfo) == 48 && sizeof(TrackingInfo) == 28, "a frame record is 22 words");

CaptureWriter::CaptureWriter() : previous_(start()) { bytes_.assign(kMagic, sizeof kMagic); }

// Resets and engine starts leave previous_ alone, so the next frame is still predicted from the
// last frame before them; the reader does the same.
void CaptureWriter::add(const replay::Event& event) {
    ++events_;
    switch (event.kind) {
        case replay::EventKind::Reset: bytes_ += static_cast<char>(kReset); return;
        case replay::EventKind::NewEngine:
            if (!event.algoInfo) {
                bytes_ += static_cast<char>(kNewEngine);
                return;
            }
            bytes_ += static_cast<char>(kNewEngineWithValues);
            append(bytes_, &event.algoInfo->delayNum, 4);
            append(bytes_, &event.algoInfo->platform, 4);
            append(bytes_, &event.algoInfo->streamType, 4);
            return;
        case replay::EventKind::Frame: break;
    }
    uint32_t expected[kWords];
    uint32_t words[kWords];
    toWords(predicted(previous_), expected);
    toWords(event.frame, words);
    uint32_t mask = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
        // Bit i stands for word i. If only word 15 differs, the mask is 0x8000 and the record
        // takes 1 + 4 + 4 = 9 bytes.
        mask |= words[i] != expected[i] ? 1u << i : 0u;
    }
    bytes_ += static_cast<char>(kFrame);
    append(bytes_, &mask, 4);
    for (std::size_t i = 0; i < kWords; ++i) {
        if ((mask >> i & 1u) != 0) {
            append(bytes_, &words[i], 4);
        }
    }
    previous_ = event.frame;
}

std::string CaptureWriter::bytes() const {
    std::string out = bytes_;
    // The count goes into a copy, right behind the magic, so more events can be added after this
    // call.
    out.insert(sizeof kMagic, reinterpret_cast<const char*>(&events_), 4);
    return out;
}

// The data is not copied and has to outlive the reader. Input too short for the magic or the count
// is marked damaged here, so next() returns false at once.
CaptureReader::CaptureReader(const uint8_t* data, std::size_t size) : data_(data), size_(size), previous_(start()) {
    char magic[sizeof kMagic];
    damaged_ = !read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !read(&events_, 4);
}

bool CaptureReader::read(void* out, std::size_t size) {
    // at_ never passes size_, so the subtraction cannot wrap, while at_ + size could.
    if (size > size_ - at_) {
        damaged_ = true;
        return false;
    }
    std::memcpy(out, data_ + at_, size);
    at_ += size;
    return true;
}

bool CaptureReader::next(replay::Event& event) {
    if (damaged_) {
        return false;
    }
    if (read_ == events_) {
        // Bytes after the last event are damage too.
        damaged_ = at_ != size_;
        return false;
    }
    uint8_t tag = 0;
    if (!read(&tag, 1)) {
        return false;
    }
    event = replay::Event{};
    switch (tag) {
        case kReset: event.kind = replay::EventKind::Reset; break;
        case kNewEngine: event.kind = replay::EventKind::NewEngine; break;
        case kNewEngineWithValues: {
            AlgoInfo algo{};
            if (!read(&algo.delayNum, 4) || !read(&algo.platform, 4) || !read(&algo.streamType, 4)) {
                return false;
            }
            event.kind = replay::EventKind::NewEngine;
            event.algoInfo = algo;
            break;
        }
        case kFrame: {
            uint32_t mask = 0;
            // Bits 22 and up would name words that a record does not have.
            if (!read(&mask, 4) || mask >> kWords != 0) {
                damaged_ = true;
                return false;
            }
            uint32_t words[kWords];
            toWords(predicted(previous_), words);
            for (std::size_t i = 0; i < kWords; ++i) {
                // Words whose bit is clear keep their predicted value.
                if ((mask >> i & 1u) != 0 && !read(&words[i], 4)) {
                    return false;
                }
            }
            event.kind = replay::EventKind::Frame;
            fromWords(words, event.frame);
            previous_ = event.frame;
            break;
        }
        default: damaged_ = true; return false;
    }
    // Reached only by events read in full, so eventsRead() leaves out a broken one.
    ++read_;
    return true;
}

}  // namespace lunavel::replay
