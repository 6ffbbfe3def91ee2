// Maps a frame's tracked centre into EIS output pixels and its crop size into EIS input pixels.
#ifndef LUNAVEL_TRANSFER_TO_EIS_COORD_H
#define LUNAVEL_TRANSFER_TO_EIS_COORD_H

#include "SmoothAlgo.h"

namespace lunavel {

// Logs the mapped centre when LOGGED is set. Rewrites bufferItem.centerPoint and, when rescaleCrop is set, the crop
// size of bufferItem.smoothInfo.trackingInfo. A tracking input larger than the EIS input, or of size 0 or less, is
// refused with the error line and nothing is written: centerPoint keeps what the caller put there. Returns false when
// refused.
bool transferToEISCoord(BufferItem& bufferItem, bool rescaleCrop = true, bool logged = true);

}  // namespace lunavel

#endif  // LUNAVEL_TRANSFER_TO_EIS_COORD_H
