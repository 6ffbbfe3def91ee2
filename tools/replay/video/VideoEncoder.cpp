/*
 * Encodes BGR frames to H.264 in MP4 on a worker thread, fed through a ring of kSlots buffers. The
 * constructor opens codec and file, writes the header and starts the worker; write() copies a
 * frame into the next free slot, and the worker converts it, encodes it and passes the packets to
 * the muxer. The mutex guards the ring's indices, the flags and the stored failure, while copying
 * and encoding run outside it. finish() comes once, after the last write(), and joins the worker
 * before flushing the codec. Without FFmpeg's libraries the constructor throws.
 */
#include "video/VideoEncoder.h"

#ifdef LUNAVEL_REPLAY_WITH_FFMPEG
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}
#endif

namespace lunavel::replay {

#ifdef LUNAVEL_REPLAY_WITH_FFMPEG

namespace {

// The fastest preset: the preview is watched, not archived. CRF 26 keeps the drawn lines and the text clear at
// two thirds of the default's (23) size.
constexpr const char* kPreset = "ultrafast";
constexpr const char* kCrf = "26";
// More frame threads make libx264 slower here, not faster, while the video is decoded beside it: each waits
// for the rows of the frame before it, and the decoder's threads want the same cores.
constexpr unsigned kMaxThreads = 4;
// Frames handed over and not yet encoded: enough for drawing and encoding to overlap.
constexpr std::size_t kSlots = 3;

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Only negative codes are errors: avformat_write_header, for one, can return a positive success.
void check(int code, const char* what) {
    if (code < 0) {
        throw EncoderError(std::string(what) + ": " + describe(code));
    }
}

}  // namespace

// The encoder owns this before the constructor's first check, so a throw there still runs
// ~State(). The pointers start null for that reason.
struct VideoEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;

    // The frames waiting for the encoder's own thread, a ring of kSlots from `head`.
    std::array<std::vector<uint8_t>, kSlots> slots;
    std::size_t head = 0;
    // Counts the slot being encoded too, since run() lowers it only after encode(); write()
    // therefore cannot overwrite that slot.
    std::size_t queued = 0;
    bool closing = false;   // no frame comes after the queued ones
    bool stopping = false;  // the queued frames are not wanted
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable space;
    std::thread worker;
    // The encoder thread's conversion buffers.
    cv::Mat i420;
    cv::Mat half;
    cv::Mat halfYcc;
    cv::Mat planes[3];

    // The worker uses the codec, frame and packet, so it is joined before they are freed. It
    // completes the frame in hand and drops the rest of the queue.
    ~State() {
        if (worker.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                stopping = true;
            }
            ready.notify_one();
            worker.join();
        }
        // A trailer is valid only after a header, and finish() sets finished so that it is not
        // written twice.
        if (format != nullptr && headerWritten && !finished) {
            av_write_trailer(format);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Hands every packet the encoder has ready to the muxer.
    void drain() {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants another frame first, EOF that it has been flushed
            // completely. Neither is a failure.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return;
            }
            check(got, "the encoder failed");
            // The muxer may have changed the stream's time base when the header was written. At 30
            // frames per second, pts 3 becomes 1536 in a time base of 1/15360.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "cannot write the video");
        }
    }

    // BGR to YUV 4:2:0, BT.601 limited range, each chroma sample the mean of its 2 x 2 pixels: a one-pixel
    // line keeps its colour (OpenCV's own 4:2:0 conversion takes the top left pixel's chroma and loses it).
    void convert(const cv::Mat& bgr) {
        const int width = codec->width;
        const int height = codec->height;
        cv::Mat luma(height, width, CV_8UC1, frame->data[0], static_cast<std::size_t>(frame->linesize[0]));
        // The result stacks luma above both chroma planes in one channel; only its top HEIGHT rows
        // are used. The copy lands in the frame's own buffer, whose rows may be padded, because
        // luma already has the right size and type.
        cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
        i420(cv::Rect(0, 0, width, height)).copyTo(luma);
        cv::resize(bgr, half, cv::Size(width / 2, height / 2), 0, 0, cv::INTER_AREA);
        cv::cvtColor(half, halfYcc, cv::COLOR_BGR2YCrCb);
        // The order is Y, Cr, Cb, so planes[2] feeds the frame's second plane and planes[1] its
        // third.
        cv::split(halfYcc, planes);
        cv::Mat cb(height / 2, width / 2, CV_8UC1, frame->data[1], static_cast<std::size_t>(frame->linesize[1]));
        cv::Mat cr(height / 2, width / 2, CV_8UC1, frame->data[2], static_cast<std::size_t>(frame->linesize[2]));
        // Full range chroma (0 to 255) to limited (16 to 240) about 128.
        constexpr double kScale = 224.0 / 255.0;
        // The offset is about 15.56: 0 becomes 16, 128 stays 128 and 255 becomes 240.
        planes[2].convertTo(cb, CV_8U, kScale, 128.0 * (1.0 - kScale));
        planes[1].convertTo(cr, CV_8U, kScale, 128.0 * (1.0 - kScale));
    }

    void encode(const std::vector<uint8_t>& bgr, int64_t pts) {
        // The codec may still hold a reference to the buffer of the frame before. In that case
        // this gives the frame a new buffer, so that the earlier picture is not overwritten.
        check(av_frame_make_writable(frame), "out of memory");
        convert(cv::Mat(codec->height, codec->width, CV_8UC3, const_cast<uint8_t*>(bgr.data())));
        // The time base is one frame's duration, so the frame's number is its time stamp.
        frame->pts = pts;
        check(avcodec_send_frame(codec, frame), "the encoder failed");
        drain();
    }

    void run() {
        for (int64_t pts = 0;; ++pts) {
            std::size_t slot = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return queued > 0 || closing || stopping; });
                // Stopping wins over queued frames, whereas closing ends the loop only once the
                // queue is empty.
                if (stopping || queued == 0) {
                    return;
                }
                slot = head;
            }
            try {
                try {
                    encode(slots[slot], pts);
                } catch (const cv::Exception& e) {
                    throw EncoderError(std::string("cannot convert the frame: ") + e.what());
                }
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex);
                // An exception must not leave the thread, so it is kept for write() or finish() to
                // rethrow. The notification wakes a writer waiting on a full ring, which this
                // thread will no longer empty.
                failure = std::current_exception();
                space.notify_one();
                return;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // The slot is released only now, after its pixels have been read.
                head = (head + 1) % kSlots;
                --queued;
            }
            space.notify_one();
        }
    }
};

bool VideoEncoder::available() { return avcodec_find_encoder_by_name("libx264") != nullptr; }

VideoEncoder::VideoEncoder(const std::string& path, int width, int height, double fps)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    // Each chroma plane has half the width and half the height, so 1919x1080 is refused.
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0) {
        throw EncoderError("a " + std::to_string(width) + "x" + std::to_string(height) +
                           " frame: YUV 4:2:0 needs an even width and height");
    }
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr) {
        throw EncoderError("this FFmpeg has no libx264 encoder");
    }
    check(avformat_alloc_output_context2(&s.format, nullptr, "mp4", path.c_str()), "no MP4 muxer");
    s.stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(h264);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.stream == nullptr || s.codec == nullptr || s.frame == nullptr || s.packet == nullptr) {
        throw EncoderError("out of memory");
    }
    // The rate becomes a fraction, 29.97 to 2997/100, and the time base is its inverse.
    const AVRational rate = av_d2q(fps, 100000);
    s.codec->width = width;
    s.codec->height = height;
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.codec->time_base = av_inv_q(rate);
    s.codec->framerate = rate;
    // These tags describe what convert() produces. Without them a player has to guess the matrix
    // and range, and may show shifted colours.
    s.codec->color_range = AVCOL_RANGE_MPEG;
    s.codec->colorspace = AVCOL_SPC_SMPTE170M;
    s.codec->color_primaries = AVCOL_PRI_SMPTE170M;
    s.codec->color_trc = AVCOL_TRC_SMPTE170M;
    // hardware_concurrency() may return 0 when the count is unknown, which becomes 1; 16 becomes
    // 4.
    s.codec->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads));
    // MP4 keeps the codec's parameter sets in its header rather than in the packets. The flag must
    // be set before the codec opens.
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", kPreset, 0);
    av_dict_set(&options, "crf", kCrf, 0);
    const int opened = avcodec_open2(s.codec, h264, &options);
    // Freed before the result is checked, so that a throw does not leak the options.
    av_dict_free(&options);
    check(opened, "libx264 does not open");
    // Only the opened codec has the parameter sets that the MP4 header needs, hence this order.
    check(avcodec_parameters_from_context(s.stream->codecpar, s.codec), "libx264 does not open");
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = rate;

    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = width;
    s.frame->height = height;
    check(av_frame_get_buffer(s.frame, 0), "out of memory");
    for (std::vector<uint8_t>& slot : s.slots) {
        slot.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    }

    check(avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
    AVDictionary* muxing = nullptr;
    av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int header = avformat_write_header(s.format, &muxing);
    av_dict_free(&muxing);
    check(header, "cannot write the video");
    s.headerWritten = true;
    // Started last, so that the worker finds everything ready. The reference stays good because
    // State lives on the heap until its destructor has joined the thread.
    s.worker = std::thread([&s] { s.run(); });
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::write(const uint8_t* bgr, std::size_t stride) {
    State& s = *state_;
    std::size_t slot = 0;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        // A full ring blocks the caller until a frame is encoded, or until the worker fails. With
        // head 2 and 2 queued, the next slot is (2 + 2) % 3 = 1.
        s.space.wait(lock, [&] { return s.queued < kSlots || s.failure; });
        if (s.failure) {
            std::rethrow_exception(s.failure);
        }
        // The encoder's thread reads only the queued slots, and this one is not among them.
        slot = (s.head + s.queued) % kSlots;
    }
    // Slots hold rows without padding, so the copy goes row by row when the source's stride may be
    // larger.
    const std::size_t row = static_cast<std::size_t>(s.codec->width) * 3;
    for (int y = 0; y < s.codec->height; ++y) {
        std::memcpy(s.slots[slot].data() + static_cast<std::size_t>(y) * row,
                    bgr + static_cast<std::size_t>(y) * stride, row);
    }
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        // Raised only after the copy, so the worker never sees half a frame. Choosing and
        // publishing a slot are separate steps, which allows for one writing thread only.
        ++s.queued;
    }
    s.ready.notify_one();
    ++s.frames;
}

void VideoEncoder::finish() {
    State& s = *state_;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.closing = true;
    }
    s.ready.notify_one();
    // The worker first encodes what is queued. After the join the failure and the codec can be
    // used without the lock.
    s.worker.join();
    if (s.failure) {
        std::rethrow_exception(s.failure);
    }
    // A null frame puts the encoder into flushing, and drain() then collects the packets it held
    // back.
    check(avcodec_send_frame(s.codec, nullptr), "the encoder failed");
    s.drain();
    // Set before the trailer is written, so that the destructor does not try again after a
    // failure.
    s.finished = true;
    check(av_write_trailer(s.format), "cannot complete the video");
    // Closing flushes the last buffered bytes, so a write error may show only here.
    check(avio_closep(&s.format->pb), "cannot complete the video");
}

int64_t VideoEncoder::frames() const { return state_->frames; }

#else

struct VideoEncoder::State {};

bool VideoEncoder::available() { return false; }

VideoEncoder::VideoEncoder(const std::string&, int, int, double) {
    throw EncoderError("built without FFmpeg's libraries");
}

VideoEncoder::~VideoEncoder() = default;

// The constructor above throws, so no object exists to call this or the two members below.
void VideoEncoder::write(const uint8_t*, std::size_t) {}

void VideoEncoder::finish() {}

int64_t VideoEncoder::frames() const { return 0; }

#endif

}  // namespace lunavel::replay
