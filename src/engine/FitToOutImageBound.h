// Fits a crop window into the EIS output image with the output's aspect ratio.
#ifndef LUNAVEL_FIT_TO_OUT_IMAGE_BOUND_H
#define LUNAVEL_FIT_TO_OUT_IMAGE_BOUND_H

#include <cstdint>

#include "SmoothAlgo.h"

namespace lunavel {

// Limits smoothOutput's crop size to the output image, derives the shorter side
// from the longer one, moves the centre inside the image and, for
// outputCoordType 1, rescales centre and size by EIS input width / EIS output width.
// Reads only the EIS sizes of bufferItem. Cannot fail. Logs its figures when LOGGED is set.
void fitToOutImageBound(int32_t outputCoordType, const BufferItem& bufferItem, SmoothOutput& smoothOutput,
                        bool logged = true);

// The factor fitToOutImageBound rescales results by: EIS input width / EIS output width for
// outputCoordType 1, else 1. Multiplying an EIS output point by it gives the grid results come in.
float outputScale(int32_t outputCoordType, const EisInfo& eis);

}  // namespace lunavel

#endif  // LUNAVEL_FIT_TO_OUT_IMAGE_BOUND_H
