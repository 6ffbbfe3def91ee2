// The records that cross the library's boundary, pinned field by field for the LP64 targets the library ships
// on (aarch64) and is tested on (x86-64). The host is built against the same header; any change here breaks
// every host built before it, so these checks fail the build rather than a test.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "SmoothAlgo.h"

namespace {

#define LUNAVEL_PIN_RECORD(Record, size, alignment)                                         \
    static_assert(sizeof(Record) == (size), "size of " #Record " changed");                 \
    static_assert(alignof(Record) == (alignment), "alignment of " #Record " changed");      \
    static_assert(std::is_standard_layout_v<Record>, #Record " must stay standard layout"); \
    static_assert(std::is_trivially_copyable_v<Record>, #Record " must stay trivially copyable")

#define LUNAVEL_PIN_FIELD(Record, field, Type, offset)                                                       \
    static_assert(std::is_same_v<decltype(Record::field), Type>, "type of " #Record "::" #field " changed"); \
    static_assert(offsetof(Record, field) == (offset), "offset of " #Record "::" #field " changed")

static_assert(sizeof(void*) == 8, "the pinned layout is the one of LP64 targets");

LUNAVEL_PIN_RECORD(Point2f, 8, 4);
LUNAVEL_PIN_FIELD(Point2f, x, float, 0);
LUNAVEL_PIN_FIELD(Point2f, y, float, 4);

LUNAVEL_PIN_RECORD(AlgoInfo, 12, 4);
LUNAVEL_PIN_FIELD(AlgoInfo, delayNum, int32_t, 0);
LUNAVEL_PIN_FIELD(AlgoInfo, platform, int32_t, 4);
LUNAVEL_PIN_FIELD(AlgoInfo, streamType, int32_t, 8);

LUNAVEL_PIN_RECORD(EisInfo, 48, 4);
LUNAVEL_PIN_FIELD(EisInfo, eisInputWidth, int32_t, 0);
LUNAVEL_PIN_FIELD(EisInfo, eisInputHeight, int32_t, 4);
LUNAVEL_PIN_FIELD(EisInfo, eisOutputWidth, int32_t, 8);
LUNAVEL_PIN_FIELD(EisInfo, eisOutputHeight, int32_t, 12);
LUNAVEL_PIN_FIELD(EisInfo, cornerPointsDiff, Point2f[4], 16);

LUNAVEL_PIN_RECORD(TrackingInfo, 28, 4);
LUNAVEL_PIN_FIELD(TrackingInfo, rotation, int32_t, 0);
LUNAVEL_PIN_FIELD(TrackingInfo, trackingInputWidth, int32_t, 4);
LUNAVEL_PIN_FIELD(TrackingInfo, trackingInputHeight, int32_t, 8);
LUNAVEL_PIN_FIELD(TrackingInfo, centerPoint, Point2f, 12);
LUNAVEL_PIN_FIELD(TrackingInfo, cropWindowWidth, int32_t, 20);
LUNAVEL_PIN_FIELD(TrackingInfo, cropWindowHeight, int32_t, 24);

LUNAVEL_PIN_RECORD(SmoothInfo, 88, 8);
LUNAVEL_PIN_FIELD(SmoothInfo, frameIndex, int64_t, 0);
LUNAVEL_PIN_FIELD(SmoothInfo, recordStatus, int32_t, 8);
LUNAVEL_PIN_FIELD(SmoothInfo, eisInfo, EisInfo, 12);
LUNAVEL_PIN_FIELD(SmoothInfo, trackingInfo, TrackingInfo, 60);

// isResultValid is one byte, followed by seven bytes of padding before the 64-bit frame index.
LUNAVEL_PIN_RECORD(SmoothOutput, 32, 8);
LUNAVEL_PIN_FIELD(SmoothOutput, isResultValid, bool, 0);
static_assert(sizeof(bool) == 1, "isResultValid must stay one byte");
LUNAVEL_PIN_FIELD(SmoothOutput, frameIndex, int64_t, 8);
LUNAVEL_PIN_FIELD(SmoothOutput, cropCenter, Point2f, 16);
LUNAVEL_PIN_FIELD(SmoothOutput, cropWindowWidth, int32_t, 24);
LUNAVEL_PIN_FIELD(SmoothOutput, cropWindowHeight, int32_t, 28);

LUNAVEL_PIN_RECORD(BufferItem, 104, 8);
LUNAVEL_PIN_FIELD(BufferItem, smoothInfo, SmoothInfo, 0);
LUNAVEL_PIN_FIELD(BufferItem, centerPoint, Point2f, 88);
LUNAVEL_PIN_FIELD(BufferItem, smoothedPoint, Point2f, 96);

// The handle is one owning pointer; the interface holds nothing but its virtual table pointer.
static_assert(sizeof(SmoothHandle) == sizeof(void*) && alignof(SmoothHandle) == alignof(void*),
              "SmoothHandle must stay one pointer");
static_assert(std::is_same_v<decltype(SmoothHandle::smooth), std::unique_ptr<SmoothInterface>>,
              "SmoothHandle::smooth must stay a unique_ptr<SmoothInterface>");
static_assert(sizeof(std::unique_ptr<SmoothInterface>) == sizeof(void*), "default deleter adds no state");
static_assert(std::is_default_constructible_v<SmoothHandle>, "hosts create the handle empty");
static_assert(std::is_polymorphic_v<SmoothInterface> && std::is_abstract_v<SmoothInterface>,
              "SmoothInterface stays an abstract interface");
static_assert(std::has_virtual_destructor_v<SmoothInterface>, "the handle destroys the engine through it");
static_assert(sizeof(SmoothInterface) == sizeof(void*), "SmoothInterface must have no data members");

// The exported functions' C signatures.
static_assert(std::is_same_v<decltype(&createSmoothAlgo), int32_t (*)(SmoothHandle*, const AlgoInfo*)>);
static_assert(
    std::is_same_v<decltype(&getSmoothCropWindow), int32_t (*)(SmoothHandle*, const SmoothInfo*, SmoothOutput*)>);
static_assert(std::is_same_v<decltype(&reset), int32_t (*)(SmoothHandle*)>);

// The virtual slots, in order: destructor, getSmoothCropWindow, reset.
static_assert(std::is_same_v<decltype(&SmoothInterface::getSmoothCropWindow),
                             int32_t (SmoothInterface::*)(const SmoothInfo*, SmoothOutput*)>);
static_assert(std::is_same_v<decltype(&SmoothInterface::reset), int32_t (SmoothInterface::*)()>);

}  // namespace

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The byte offset of a virtual function's slot in the virtual table, read from a pointer to member. Both
// targets use the Itanium C++ ABI's representation {ptr, adj}; they differ in where the "virtual" flag sits.
template <typename MemberPointer>
long virtualSlotOffset(MemberPointer member) {
    struct Representation {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    static_assert(sizeof(MemberPointer) == sizeof(Representation));
    Representation r;
    std::memcpy(&r, &member, sizeof(r));
#if defined(__aarch64__) || defined(__arm__)
    return (r.adj & 1) != 0 ? static_cast<long>(r.ptr) : -1;
#else
    return (r.ptr & 1) != 0 ? static_cast<long>(r.ptr - 1) : -1;
#endif
}

// The destructor takes the first two slots (complete and deleting destructor); the host calls the other two by
// their position, so their order is as much a part of the boundary as the records.
TEST(AbiLayout, InterfaceVirtualSlotsKeepTheirOrder) {
    const long slot = static_cast<long>(sizeof(void*));
    EXPECT_EQ(virtualSlotOffset(&SmoothInterface::getSmoothCropWindow), 2 * slot);
    EXPECT_EQ(virtualSlotOffset(&SmoothInterface::reset), 3 * slot);
}

}  // namespace
