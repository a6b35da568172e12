// GIF data reaches the dispatcher; the GIF reader itself is not part of this
// build yet, so such data is refused as an unknown format.
#include "kernel/imaging/image_codec.h"

namespace Kelo {

bool decode_gif(const image_source&, image_buffer&, int) { return false; }

}  // namespace Kelo
