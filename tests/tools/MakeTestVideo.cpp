// Helper of the browser test: makes its small video and judges its screenshot.
//   replay_test_video make PATH FRAMES    the moving square, at 10 frames/s (status 77 without video)
//   replay_test_video has-content PNG     status 0 when the image is not one flat colour
#include <cstdlib>
#include <iostream>
#include <string>

#include "TestVideo.h"

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
#ifndef LUNAVEL_REPLAY_WITH_OPENCV
    if (command == "make") {
        std::cerr << "this build has no video support\n";
        return 77;
    }
#endif
    if (command == "make" && argc == 4) {
        lunavel::testing::TestVideoShape shape;
        shape.frames = std::atoi(argv[3]);
        if (!lunavel::testing::writeMovingSquare(argv[2], shape)) {
            std::cerr << "cannot write " << argv[2] << "\n";
            return 1;
        }
        const auto start = lunavel::testing::squarePath(shape).front();
        std::cout << "box=" << start.x << "," << start.y << "," << shape.square << "," << shape.square << "\n";
        return 0;
    }
    if (command == "has-content" && argc == 3) {
        return lunavel::testing::pngHasContent(argv[2]) ? 0 : 1;
    }
    std::cerr << "usage: replay_test_video make PATH FRAMES | has-content PNG\n";
    return 2;
}
