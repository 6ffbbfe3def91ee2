// Small videos made by the tests: a textured square, or a face cut from a photograph, moving over noise.
#ifndef LUNAVEL_TESTS_TEST_VIDEO_H
#define LUNAVEL_TESTS_TEST_VIDEO_H

#include <string>
#include <vector>

namespace lunavel::testing {

struct SquarePosition {
    float x;  // top left corner, px
    float y;
};

struct TestVideoShape {
    int width = 320;
    int height = 240;
    int frames = 40;
    int square = 40;
    double fps = 10.0;
};

// The square's top left corner in each frame: it crosses the frame from left to right on a gentle arc.
std::vector<SquarePosition> squarePath(const TestVideoShape& shape);

// Writes the video (MJPEG in AVI) and returns false when OpenCV cannot write it.
bool writeMovingSquare(const std::string& path, const TestVideoShape& shape);

// What else happens in a moving face video: the frames where a flat patch covers the face, and the frames where
// a smaller copy of the face shows at a fixed place.
struct FaceVideoPlan {
    std::vector<int> hidden;
    std::vector<int> secondFace;
    SquarePosition secondAt{10.0f, 10.0f};
};

// The face patch (shape.square px a side) moves along squarePath(shape); its face detection is centred on the
// patch. Returns false when the photograph does not read as the expected one or OpenCV cannot write the video.
bool writeMovingFace(const std::string& path, const std::string& photo, const TestVideoShape& shape,
                     const FaceVideoPlan& plan);

// A video whose container is intact but whose every frame is blank data: it opens, and nothing decodes.
bool writeUndecodableVideo(const std::string& path, const TestVideoShape& shape);

// Whether a PNG holds more than one flat colour (a page that rendered something).
bool pngHasContent(const std::string& path);

}  // namespace lunavel::testing

#endif  // LUNAVEL_TESTS_TEST_VIDEO_H
