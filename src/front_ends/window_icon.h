// The program's icon, drawn with its own glyphs: a corner of the board with the player's
// discs, the computer's crosses and free points, as the game screen shows them.
#pragma once

#include "hosts/window/image_files.h"

namespace molvek {

// 64 x 64 pixels.
Image WindowIconImage();

// The icon for a launcher that cuts its own shape out of it (a phone's round or rounded
// icons): `size` x `size` pixels of the board's grey, the icon's cells in the middle at half
// that width, well inside the circle of 80 % of the width that every such shape keeps.
// `size` is a multiple of 64.
Image MaskableIconImage(int size);

}  // namespace molvek
