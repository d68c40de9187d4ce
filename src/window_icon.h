// The program's icon, drawn with its own glyphs: a corner of the board with the player's
// discs, the computer's crosses and free points, as the game screen shows them.
#pragma once

#include "platform/window/image_files.h"

namespace molvek {

// 64 x 64 pixels.
Image WindowIconImage();

}  // namespace molvek
